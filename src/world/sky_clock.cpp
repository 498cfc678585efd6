// The sky clock: date, sun, moon and star angles, light and queries.
#include "world/sky_clock.h"

#include <cstdlib>

#include "core/codeptr.h"
#include "core/mem.h"
#include "core/wrap.h"
#include "dos/error_exits.h"
#include "dos/file_load.h"
#include "dos/kv_memory.h"
#include "dos/res_bitmap.h"
#include "dos/res_name.h"
#include "dos/volume.h"
#include "world/fixed_math.h"
#include "world/flight_services.h"
#include "world/vec_math.h"

namespace {

// Keeps the sun, moon and stars as 16-bit angles in the data segment and derives the scene light
// and the daylight queries from them. sky_init splits the mission date, sets the declination, day
// window and starting angles, and ends with stars_reset and sky_update. Later sky_update calls
// count down a time accumulator, step the angles when it runs out, and rebuild the light triples
// and the sun's direction. sky_advance moves only the accumulator and the angles, so those derived
// values stay old until the next sky_update.
uint16_t sc_rd(uint16_t off) { return ds_rd16(off); }
void wr(uint16_t off, uint16_t v) { ds_wr16(off, v); }

constexpr uint16_t SUN_HOUR = KV_SKY_SUN + BODY_HOUR;
constexpr uint16_t SUN_DECL = KV_SKY_SUN + BODY_DECL;
constexpr uint16_t MOON_HOUR = KV_SKY_MOON + BODY_HOUR;
constexpr uint16_t MOON_DECL = KV_SKY_MOON + BODY_DECL;
constexpr int MONTHS = 12;
constexpr uint16_t QUARTER = 0x4000;

// The calendar's constants.
constexpr int32_t DAYS_4_YEARS = 1461;
constexpr int32_t YEAR_BYTE_BASE = 44;
constexpr int16_t EQUINOX_DAY = 264;
// 365 days of 179 make 65335, just short of the 65536 of a full turn.
constexpr uint16_t DAY_ANGLE = 179;
constexpr int32_t PHASE_CYCLE = 453836;  // the moon's cycle in 1/16384 day
constexpr uint16_t PHASE_PER_DAY = 2367;
constexpr int32_t JULIAN_YEAR_BASE = 4712;
constexpr int32_t JULIAN_DAY_BASE = 2415033;
constexpr int16_t DECL_AMPLITUDE = -4282;
constexpr int16_t DAY_AMPLITUDE = 4868;

// Every fourth year is a leap year, centuries included. The year byte's offset of 44 is a multiple
// of 4, so it gives the same answer as the plain year count.
uint8_t feb_days(int32_t year) { return (year & 3) == 0 ? 29 : 28; }

// |a| as an unsigned 16-bit magnitude (8000h stays 8000h).
uint16_t sc_mag(uint16_t a) { return static_cast<int16_t>(a) < 0 ? u16(0u - a) : a; }

void copy3(uint16_t dst, uint16_t src) {
  for (uint16_t i = 0; i < 3; ++i) wr(u16(dst + 2 * i), sc_rd(u16(src + 2 * i)));
}

void step_angles(uint16_t d) {
  wr(SUN_HOUR, u16(sc_rd(SUN_HOUR) - d));
  wr(MOON_HOUR, u16(sc_rd(MOON_HOUR) - d));
  wr(KV_SKY_STAR_ANGLE, u16(sc_rd(KV_SKY_STAR_ANGLE) - d));
}

}  // namespace

void stars_load() {
  const uint16_t path = res_name(KV_SKY_STAR_NAME, KV_SKY_STAR_KIND);
  const uint16_t h = my_fopen(path, KV_READ_MODE);
  if (h == 0) assert_fail(codeptr_far(SKY_STARS_MODULE), SKY_STARS_LINE_OPEN, path);
  // Whole records only: an odd tail is left unread.
  const int32_t len = my_filelength(h);
  // A 100-byte file gives 16 records. The count is stored even when the allocation returns 0, so
  // the star loops test the pointer as well.
  const uint16_t count = len > 0 ? u16(len / STAR_SIZE) : 0;
  wr(KV_SKY_STAR_COUNT, count);
  const far_ptr block = mem_far_new(uint32_t{count} * STAR_SIZE, 0);
  ds_wr32(KV_SKY_STARS, block);
  if (block != 0 && count != 0) kv_fread_far_4bb7(block, STAR_SIZE, count, h);
  my_fclose(h);
}

void kv_date_split(uint16_t day, uint16_t out) {
  const auto f = static_cast<int32_t>(uint32_t{day} + ds_rd32(KV_SKY_EPOCH));
  // Counts in years of 365.25 days: day 1460 gives 5840 / 1461 = 3, day 1461 gives 4.
  const int32_t y = static_cast<int32_t>(static_cast<uint32_t>(f) * 4u) / DAYS_4_YEARS;
  ds_wr8(u16(KV_SKY_MONTHS + 1), feb_days(y));
  // Makes the day 1-based. Year 0 has 366 days and no leap day before it, so it needs the added 1:
  // day 365 becomes 366 there, while day 366 is already 366 - 365 = 1 in year 1.
  auto d = static_cast<int32_t>(static_cast<uint32_t>(f) - 365u * static_cast<uint32_t>(y) -
                                static_cast<uint32_t>((y - 1) / 4) + (f < 366 ? 1u : 0u));
  // The month walk stays within its twelve bytes: a day at or below 0
  // ends it in January (day 0 or below), a day past the year's months in
  // December (a day beyond its length); a zero length only moves it on.
  int m = 0;
  // Day 60 of a leap year leaves 29 after January and stops as 29 February, month 1. February's
  // length must be set before this walk.
  while (m < MONTHS - 1 && d > ds_rd8(u16(KV_SKY_MONTHS + m))) {
    d -= ds_rd8(u16(KV_SKY_MONTHS + m));
    ++m;
  }
  ds_wr8(u16(out + SDATE_MONTH), static_cast<uint8_t>(m));
  ds_wr8(u16(out + SDATE_DAY), static_cast<uint8_t>(d));
  ds_wr8(u16(out + SDATE_YEAR), static_cast<uint8_t>(y + YEAR_BYTE_BASE));
}

uint16_t moon_phase_days(int32_t d) {
  // Units of 1/16384 day keep the fraction of the cycle, about 27.7 days. 30 days leave 37684
  // units, cut to 2 whole days, for an angle of 4734.
  const auto shifted = static_cast<int32_t>(static_cast<uint32_t>(d) << 14);
  return u16(static_cast<uint32_t>((shifted % PHASE_CYCLE) >> 14) * PHASE_PER_DAY);
}

int16_t moon_phase_digit(int16_t k) {
  // Sectors ahead of the sun count up from 1 and those behind count down from 9, meeting at 5
  // opposite it: 32767 gives 5 and -32768 gives -5 + 10 = 5. Values from 5461 to 6552 still divide
  // to 0.
  if (k > 5460) return static_cast<int16_t>(k / SKY_MOON_SECTOR);
  if (k < -6552) return static_cast<int16_t>(k / SKY_MOON_SECTOR + 10);
  return 0;
}

uint16_t moon_phase(uint16_t date) {
  const uint8_t year = ds_rd8(u16(date + SDATE_YEAR));
  ds_wr8(u16(KV_SKY_PHASE_MONTHS + 1), feb_days(year));
  int32_t f = ds_rd8(u16(date + SDATE_DAY));
  const int month = ds_rd8(u16(date + SDATE_MONTH));
  for (int m = 0; m < month && m < MONTHS; ++m) f += ds_rd8(u16(KV_SKY_PHASE_MONTHS + m));
  const int32_t d = f + (year + JULIAN_YEAR_BASE) * 365 + ((year + JULIAN_YEAR_BASE - 1) >> 2) - JULIAN_DAY_BASE;
  return moon_phase_days(d);
}

int16_t day_of_year(uint16_t month, int16_t day) {
  return s16(uint32_t(uint16_t(day)) + sc_rd(u16(KV_SKY_CUM_DAYS + 2 * month)) - uint16_t(EQUINOX_DAY));
}

uint16_t declination(int16_t d) { return u16(static_cast<uint32_t>(static_cast<uint16_t>(d)) * DAY_ANGLE); }

void stars_reset(uint16_t a) {
  const uint16_t angle = u16(a + declination(s16(sc_rd(KV_SKY_DAYS))));
  wr(KV_SKY_STAR_ANGLE0, angle);
  wr(KV_SKY_STAR_ANGLE, angle);
  const far_ptr stars = ds_rd32(KV_SKY_STARS);
  const auto n = s16(sc_rd(KV_SKY_STAR_COUNT));
  for (int16_t i = 0; i < n && stars != 0; ++i) {
    const far_ptr s = make_far(far_seg(stars), u16(far_off(stars) + STAR_SIZE * i));
    far_wr16(s, static_cast<uint16_t>(far_rd16(s) & ~STAR_HIDDEN));
  }
}

void sky_init(uint16_t date, int16_t time_of_day, uint16_t latitude, uint16_t value) {
  const uint16_t saved = dg_sp;
  const uint16_t split = stk_alloc(SDATE_SIZE + 1);
  kv_date_split(date, split);
  ds_wr8(KV_SKY_DARK, time_of_day > 3 ? 1 : 0);

  const int16_t n = day_of_year(ds_rd8(u16(split + SDATE_MONTH)), ds_rd8(u16(split + SDATE_DAY)));
  wr(KV_SKY_DAYS, static_cast<uint16_t>(n));
  const uint16_t e = declination(n);
  const auto decl = static_cast<uint16_t>(mul_sin(DECL_AMPLITUDE, e));
  wr(SUN_DECL, decl);
  wr(KV_SKY_INIT_DECL, decl);

  // The seasonal shift of sunrise and sunset, 0 at the equinox or at latitude 0. Angles fall with
  // time, so a positive h makes sunrise later and sunset earlier.
  const auto h = static_cast<uint16_t>(mul_sin(mul_sin(DAY_AMPLITUDE, e), latitude));
  wr(KV_SKY_SUNRISE, u16(0u - QUARTER - h + 0x200u));
  wr(KV_SKY_MORNING, u16(0u - 0x21C8u - h));
  wr(KV_SKY_SUNSET, u16(QUARTER + h - 0x100u));
  // Both limits move together, so they stay 4190h - 3B50h = 640h = 1600 apart, the SKY_DARK_SPAN
  // that the twilight ramps divide by.
  wr(KV_SKY_LIGHT_LIMIT, u16(h + 0x4190u));
  wr(KV_SKY_DARK_LIMIT, u16(h + 0x3B50u));

  const uint16_t start = sc_rd(u16(KV_SKY_START_ANGLES + 2 * time_of_day));
  wr(SUN_HOUR, start);
  wr(KV_SKY_INIT_SUN, start);
  wr(MOON_DECL, decl);
  wr(KV_SKY_INIT_MOON_DECL, decl);
  const uint16_t moon = u16(moon_phase(split) + start);
  wr(MOON_HOUR, moon);
  wr(KV_SKY_INIT_MOON, moon);

  const int16_t digit = moon_phase_digit(s16(moon - start));
  // Digit 0 loads nothing and leaves KV_SKY_MOON_SET as it was.
  if (digit != 0) {
    ds_wr8(u16(KV_SKY_MOON_NAME + SKY_MOON_DIGIT_AT), static_cast<uint8_t>('0' + digit));
    const uint16_t set = bmp_load_planes(res_name(KV_SKY_MOON_NAME, KV_SKY_MOON_KIND));
    if (set == 0) assert_fail(codeptr_far(SKY_MOON_MODULE), SKY_MOON_LINE_LOAD, KV_SKY_MOON_NAME);
    wr(KV_SKY_MOON_SET, set);
    const uint16_t frame = sc_rd(set);
    wr(KV_SKY_MOON_W, sc_rd(u16(frame + 6)));
    wr(KV_SKY_MOON_H, sc_rd(u16(frame + 8)));
  }

  wr(KV_SKY_LAT, latitude);
  wr(KV_SKY_VALUE, value);
  // Needs the day count and the sun's angle stored above. sky_update needs the latitude,
  // declinations and limits too, and may already step the angles; the KV_SKY_INIT copies keep the
  // starting ones.
  stars_reset(sc_rd(SUN_HOUR));
  sky_update();
  dg_sp = saved;
}

void sky_update() {
  auto acc = static_cast<int32_t>(ds_rd32(KV_SKY_ACC));
  acc = static_cast<int32_t>(static_cast<uint32_t>(acc) - static_cast<uint32_t>(int32_t{s16(sc_rd(KV_DT))}));
  // At most one step is taken per call and the overshoot is kept: 100 left and a KV_DT of 250 give
  // -150, then 6250.
  if (acc <= 0) {
    step_angles(SKY_ANGLE_STEP);
    acc += SKY_ACC_STEP;
  }
  ds_wr32(KV_SKY_ACC, static_cast<uint32_t>(acc));

  const uint16_t sun = sc_rd(SUN_HOUR), moon = sc_rd(MOON_HOUR);
  ds_wr8(KV_SKY_DARK, sc_rd(KV_SKY_LIGHT_LIMIT) >= sc_mag(sun) ? 1 : 0);
  wr(KV_SKY_SUN_LIGHT, u16(0u - QUARTER - sun));
  wr(u16(KV_SKY_SUN_LIGHT + 2), 0);
  wr(u16(KV_SKY_SUN_LIGHT + 4), u16(sc_rd(SUN_DECL) - QUARTER));
  wr(KV_SKY_MOON_LIGHT, u16(0u - QUARTER - moon));
  wr(u16(KV_SKY_MOON_LIGHT + 2), 0);
  wr(u16(KV_SKY_MOON_LIGHT + 4), u16(sc_rd(MOON_DECL) - QUARTER));
  choose_light();
  sky_dir(KV_SKY_SUN_DIR, sc_rd(SUN_DECL), sun);
  rot_lat(KV_SKY_SUN_DIR);
}

void choose_light() {
  const uint16_t sun = sc_rd(SUN_HOUR);
  uint16_t from = KV_SKY_SUN_LIGHT;
  // With h = 0 the sun lights the scene from D200h down to just above 2F00h, 1000h or 1.5 hours
  // beyond the day window at each end. Outside that the moon does while its angle is 4001h to
  // BFFFh, the half turn around 8000h, and otherwise the default triple is used.
  if (u16(sc_rd(KV_SKY_SUNRISE) + 4096u) < sun || u16(sc_rd(KV_SKY_SUNSET) - 4096u) >= sun)
    from = u16(sc_rd(MOON_HOUR) - 16385u) < 0x7FFF ? KV_SKY_MOON_LIGHT : KV_SKY_DEFAULT_LIGHT;
  copy3(KV_SKY_LIGHT, from);
}

void sky_advance(int16_t n) {
  const int32_t t = int32_t{n} * 256;
  const auto acc = static_cast<int32_t>(ds_rd32(KV_SKY_ACC));
  if (t < acc) {
    ds_wr32(KV_SKY_ACC, static_cast<uint32_t>(acc - t));
    return;
  }
  // Whole steps only: the remainder is lost and the accumulator starts over.
  const int16_t q = ldiv_sat(static_cast<int32_t>(static_cast<uint32_t>(t) - static_cast<uint32_t>(acc)),
                             static_cast<int16_t>(SKY_ACC_STEP));
  // The first step falls due when acc is used up, hence the extra 4: n = 100 with 6400 left gives
  // 19200 / 6400 = 3 and a step of 16.
  step_angles(u16(4u * static_cast<uint16_t>(q) + 4u));
  ds_wr32(KV_SKY_ACC, static_cast<uint32_t>(SKY_ACC_STEP));
}

void sky_free() {
  bmp_free(sc_rd(KV_SKY_MOON_SET));
  wr(KV_SKY_MOON_SET, 0);
}

uint16_t sun_angle() { return sc_rd(SUN_HOUR); }

namespace {
bool sun_up() {
  const uint16_t sun = sc_rd(SUN_HOUR);
  // Counts the sun as up for 800h, or 45 minutes, beyond the day window at each end. The sunrise
  // bound is the upper one because angles fall during the day.
  return !(u16(sc_rd(KV_SKY_SUNRISE) + 2048u) < sun || u16(sc_rd(KV_SKY_SUNSET) - 2048u) >= sun);
}
}  // namespace

uint16_t sun_vector_if_up() { return sun_up() ? KV_SKY_SUN_DIR : 0; }
uint16_t sun_angles_if_up() { return sun_up() ? KV_SKY_SUN_LIGHT : 0; }

int16_t sun_in_window(uint16_t w) {
  const uint16_t sun = sc_rd(SUN_HOUR);
  return u16(sc_rd(KV_SKY_SUNSET) - w) < sun && sun <= u16(sc_rd(KV_SKY_SUNRISE) + w) ? 1 : 0;
}

int16_t darkness_lerp(int16_t a, int16_t b) {
  const uint16_t f = sc_mag(sc_rd(SUN_HOUR));
  const uint16_t light = sc_rd(KV_SKY_LIGHT_LIMIT);
  if (f > light) return a;
  if (f < sc_rd(KV_SKY_DARK_LIMIT)) return b;
  // The distance below the light limit, 0 to 1600. With a = 10, b = 30 and a span of 400 the
  // result is 10 + 400 * 20 / 1600 = 15.
  const int32_t span = sc_mag(u16(f - light));
  return s16(static_cast<uint32_t>(a) + static_cast<uint32_t>(ldiv_sat(span * s16(static_cast<uint32_t>(b - a)), SKY_DARK_SPAN)));
}

uint16_t sky_dir(uint16_t out, uint16_t decl, uint16_t hour) {
  if (decl == 0) {
    wr(u16(out + SVEC_X), static_cast<uint16_t>(-sin16(hour)));
    wr(u16(out + SVEC_Y), 0);
    wr(u16(out + SVEC_Z), static_cast<uint16_t>(-cos16(hour)));
    return out;
  }
  const int16_t c = cos16(decl);
  wr(u16(out + SVEC_X), static_cast<uint16_t>(-mul_sin(c, hour)));
  wr(u16(out + SVEC_Y), static_cast<uint16_t>(sin16(decl)));
  wr(u16(out + SVEC_Z), static_cast<uint16_t>(-mul_cos(c, hour)));
  return out;
}

uint16_t rot_lat(uint16_t v) {
  const uint16_t lat = u16(0u - sc_rd(KV_SKY_LAT));
  const int32_t c = cos16(lat), s = sin16(lat);
  // Both components are read before either is written, since each result needs the old pair.
  const int32_t y = s16(sc_rd(u16(v + SVEC_Y))), z = s16(sc_rd(u16(v + SVEC_Z)));
  wr(u16(v + SVEC_Y), u16(static_cast<uint32_t>((c * y + s * z) >> 14)));
  wr(u16(v + SVEC_Z), u16(static_cast<uint32_t>((c * z - s * y) >> 14)));
  return v;
}
