// The time base: the frame step from a frame's ticks, the mission clock,
// and the sliders' effect on sizes, shadows, visibility and sky.
#include <gtest/gtest.h>

#include <vector>

#include "core/layout.h"
#include "core/mem.h"
#include "dos/kv_shell_services.h"
#include "flight/time_base.h"
#include "kit/kit_synth.h"
#include "kit/kit_time_base.h"

namespace test_flight_time_base {

namespace {

int16_t rd(uint16_t off) { return static_cast<int16_t>(ds_rd16(off)); }
void wr(uint16_t off, int16_t v) { ds_wr16(off, static_cast<uint16_t>(v)); }

constexpr uint16_t DT_AT = 0x711E, DT_REAL_AT = 0x711A, DT_SHIFT_AT = 0x711C, TIME_SCALE_AT = 0x7118;
constexpr uint16_t FRAME_TICKS_AT = 0x7116, NOMINAL_AT = 0x3712;
constexpr uint16_t CLOCK_FRAC_AT = 0x3F34, CLOCK_AT = 0x3F36;
constexpr uint16_t SHADOW_DETAIL_AT = 0x5CDE, MUZZLE_AT = 0x515A, STARS_AT = 0x51C4;
constexpr uint16_t SKY_BANDS_AT = 0x031C, SCENE_REBUILD_AT = 0x3680, CONTACT_AT = 0x5C93;
constexpr uint32_t GROUND_LIN = 0x3B949;
constexpr uint16_t FIRST_PLANE_SLOT = 0x3F0E, LAST_PLANE_SLOT = 0x3F0C;
constexpr uint16_t FIRST_SHIP_SLOT = 0x3F0A, LAST_SHIP_SLOT = 0x3F08;
constexpr uint16_t PLANE_CAPS = 0x222, SHIP_CAPS = 0x234;
constexpr uint16_t SLOT_SIZE = 12, SLOT_SCALE = 6, SLOT_CAP = 8;

TEST(TimeBase, FrameStepFromTicks) {
  kit::SynthFlight f;
  struct Case {
    int16_t scale, nominal, ticks, dt, shift, dt_real;
  };
  const Case cases[] = {
      {16, 16, 0, 64, 0, 64},        // never below a quarter frame
      {16, 16, 1000, 450, 2, 450},   // nor above 450
      {0, 16, 5, 450, 2, 80},        // a zero divisor saturates
      {0, 0, 0, 64, 0, 64},          // 0/0 gives 0, then the lower bound
      {12, 24, 12, 256, 2, 128},     // a frame as long as the divisor: one nominal frame
      {16, 8, 8, 128, 1, 256},
      {16, 16, 6, 96, 0, 96},
      {1, 1, 32767, 450, 2, 450},    // saturated quotient
      {16, 16, -40, 64, 0, 64},
  };
  for (const Case& c : cases) {
    wr(TIME_SCALE_AT, c.scale);
    wr(NOMINAL_AT, c.nominal);
    timebase_frame(c.ticks);
    EXPECT_EQ(rd(DT_AT), c.dt) << c.scale << " " << c.ticks;
    EXPECT_EQ(rd(DT_SHIFT_AT), c.shift) << c.scale << " " << c.ticks;
    EXPECT_EQ(rd(DT_REAL_AT), c.dt_real) << c.nominal << " " << c.ticks;
    EXPECT_EQ(timebase_ticks(), c.ticks);
    EXPECT_EQ(rd(FRAME_TICKS_AT), c.ticks);
    EXPECT_EQ(rd(NOMINAL_AT), c.nominal);  // read, never written
  }
}

TEST(TimeBase, ResetAndDirectSetters) {
  kit::SynthFlight f;
  wr(DT_AT, 99);
  wr(DT_SHIFT_AT, 9);
  wr(TIME_SCALE_AT, 40);
  wr(DT_REAL_AT, 99);
  timebase_reset();
  EXPECT_EQ(rd(DT_AT), 256);
  EXPECT_EQ(rd(DT_SHIFT_AT), 2);
  EXPECT_EQ(rd(TIME_SCALE_AT), 1);
  EXPECT_EQ(rd(DT_REAL_AT), 256);
  const std::pair<int16_t, int16_t> steps[] = {{64, 0}, {127, 0}, {128, 1}, {255, 1}, {256, 2}, {450, 2}};
  for (const auto& [v, shift] : steps) {
    dt_set(v);
    EXPECT_EQ(rd(DT_AT), v);
    EXPECT_EQ(rd(DT_SHIFT_AT), shift) << v;
  }
  timebase_set_div(33);
  EXPECT_EQ(rd(TIME_SCALE_AT), 33);
}

TEST(TimeBase, MissionClock) {
  kit::SynthFlight f;
  wr(CLOCK_FRAC_AT, 500);
  ds_wr32(CLOCK_AT, 77);
  clock_reset();
  EXPECT_EQ(clock_get(), 0u);
  EXPECT_EQ(rd(CLOCK_FRAC_AT), 0);
  wr(DT_AT, 256);
  for (int i = 0; i < 10; ++i) clock_tick();  // 10 x 200/1024 s
  EXPECT_EQ(clock_get(), 1u);
  EXPECT_EQ(rd(CLOCK_FRAC_AT), 976);
  // 1023 is still a fraction; the carry comes above it.
  wr(CLOCK_FRAC_AT, 823);
  clock_tick();
  EXPECT_EQ(rd(CLOCK_FRAC_AT), 1023);
  EXPECT_EQ(clock_get(), 1u);
  wr(DT_AT, 450);  // (450 x 200) >> 8 = 351
  clock_tick();
  EXPECT_EQ(rd(CLOCK_FRAC_AT), 1374 - 1024);
  EXPECT_EQ(clock_get(), 2u);
}

TEST(TimeBase, TimeoutOfNoTicks) {
  kit::SynthFlight f;
  const uint16_t rec = f.plant(std::vector<uint8_t>(TIMEOUT_BYTES, 0));
  ds_wr8(layout_var(G_timer_installed), 1);
  ds_wr32(0x18D2, 500);
  timeout_start(rec, 0);
  EXPECT_EQ(timeout_expired(rec), 0);  // still running in its own tick
  ds_wr32(0x18D2, 501);
  EXPECT_EQ(timeout_expired(rec), 1);
}

// Six slots: aircraft slots and ship slots as given, the rest untouched.
struct DetailFixture {
  kit::SynthFlight f;
  uint16_t slots;
  DetailFixture(int16_t plane_first, int16_t plane_last, int16_t ship_first, int16_t ship_last) {
    slots = kit::plant_shape_slots(f, 6);
    wr(FIRST_PLANE_SLOT, plane_first);
    wr(LAST_PLANE_SLOT, plane_last);
    wr(FIRST_SHIP_SLOT, ship_first);
    wr(LAST_SHIP_SLOT, ship_last);
    for (int16_t i = 0; i < 9; ++i) {
      wr(static_cast<uint16_t>(PLANE_CAPS + 2 * i), static_cast<int16_t>(1000 + i));
      wr(static_cast<uint16_t>(SHIP_CAPS + 2 * i), static_cast<int16_t>(2000 + i));
    }
    detail_table_init();
  }
  int16_t scale(int s) const { return rd(static_cast<uint16_t>(slots + SLOT_SIZE * s + SLOT_SCALE)); }
  int16_t cap(int s) const { return rd(static_cast<uint16_t>(slots + SLOT_SIZE * s + SLOT_CAP)); }
};

TEST(TimeBase, AircraftDetailSizesAndShadows) {
  struct Case {
    int16_t a, plane_scale, ship_scale, cap_index, shadow;
  };
  const Case cases[] = {
      {0, 191, 127, 0, 0},
      {31, 199, 143, 1, 2},    // c = 32: the first position of the second cap
      {255, 255, 255, 8, 20},  // the last cap; the line ends at 20
  };
  const auto fill = static_cast<int16_t>(kit::TB_SLOT_FILL);
  for (const Case& c : cases) {
    DetailFixture d(2, 3, 4, 5);
    aircraft_detail_apply(c.a);
    for (int s : {2, 3}) {
      EXPECT_EQ(d.scale(s), c.plane_scale) << c.a;
      EXPECT_EQ(d.cap(s), 1000 + c.cap_index) << c.a;
    }
    for (int s : {4, 5}) {
      EXPECT_EQ(d.scale(s), c.ship_scale) << c.a;
      EXPECT_EQ(d.cap(s), 2000 + c.cap_index) << c.a;
    }
    for (int s : {0, 1}) EXPECT_EQ(d.scale(s), fill) << c.a;
    EXPECT_EQ(rd(SHADOW_DETAIL_AT), c.shadow) << c.a;
    EXPECT_EQ(rd(MUZZLE_AT), 2000);
  }
  // An empty range (first above last) touches nothing; one slot alone is a
  // range of one.
  DetailFixture d(3, 2, 1, 1);
  aircraft_detail_apply(0);
  for (int s : {0, 2, 3, 4, 5}) {
    EXPECT_EQ(d.scale(s), fill) << s;
    EXPECT_EQ(d.cap(s), fill) << s;
  }
  EXPECT_EQ(d.scale(1), 127);
  EXPECT_EQ(d.cap(1), 2000);
}

TEST(TimeBase, WorldDetail) {
  struct Case {
    uint8_t contact;
    int16_t ground, a, vis_detail, stars, sky_bands;
  };
  const Case cases[] = {
      {1, 0, 200, 0, 1, 15},    // near an enemy with the ground off: lowest visibility only
      {1, 1, 200, 200, 1, 15},
      {0, 0, 200, 200, 1, 15},
      {0, 0, 84, 84, 0, 0},     // fine sky details only above 84
      {0, 0, 85, 85, 1, 7},
  };
  for (const Case& c : cases) {
    kit::SynthFlight f;
    const uint16_t probe = kit::plant_detail_probe(f);
    ds_wr8(CONTACT_AT, c.contact);
    lin_wr16(GROUND_LIN, static_cast<uint16_t>(c.ground));
    ds_wr8(STARS_AT, 0x55);
    wr(SCENE_REBUILD_AT, 0);
    world_detail_apply(c.a);
    EXPECT_EQ(rd(static_cast<uint16_t>(probe + 5)), c.vis_detail) << c.a << " " << +c.contact;  // the key
    EXPECT_EQ(ds_rd8(STARS_AT), c.stars) << c.a;
    EXPECT_EQ(rd(SKY_BANDS_AT), c.sky_bands) << c.a;  // the sky follows a itself
    EXPECT_EQ(rd(SCENE_REBUILD_AT), 1);
  }
}

TEST(TimeBase, SlidersApplyAndRedraw) {
  DetailFixture d(2, 2, 3, 3);
  const uint16_t probe = kit::plant_detail_probe(d.f);
  kit::set_slider_value(0, 16);
  kit::set_slider_value(1, 120);
  kit::set_slider_value(2, 255);
  wr(TIME_SCALE_AT, 1);
  sliders_apply();
  EXPECT_EQ(d.cap(2), 1008);   // aircraft detail 255
  EXPECT_EQ(d.cap(3), 2008);
  EXPECT_EQ(rd(static_cast<uint16_t>(probe + 5)), 120);  // world detail
  EXPECT_EQ(rd(TIME_SCALE_AT), 16);
  kit::set_slider_value(0, 40);
  time_scale_apply();
  EXPECT_EQ(rd(TIME_SCALE_AT), 40);

  wr(0x4090, 3);
  redraw_all();
  EXPECT_EQ(rd(0x4E71), 3);
  ds_wr8(0x4E6E, 1);
  end_prompt_reset();
  EXPECT_EQ(ds_rd8(0x4E6E), 0);
  ds_wr32(0x18D2, 0x12345678);
  EXPECT_EQ(sim_ticks_read(), 0x12345678u);
}

}  // namespace

}  // namespace test_flight_time_base
