/*
 * Builds a small flight program in which the sky code can run, and supplies the data and expected
 * values to test it with. A SkyGame sets up the flight, chunk variables and graphics driver in
 * that order, then plants the sky tables and puts fakes behind the view window hooks. The fakes
 * and the sprite recorders are plain functions, so their state is kept in file-level variables
 * shared by every game and recorder in the process. A SpriteCalls is made once the driver is up
 * and must end before its game, because it swaps pointers in the game's data segment and puts them
 * back.
 */
#include "kit/kit_sky.h"

#include <chrono>
#include <fstream>
#include <stdexcept>

#include "core/codeptr.h"
#include "core/mem.h"
#include "dos/file_load.h"
#include "dos/res_name.h"
#include "dos/vga.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_bmp_file.h"
#include "kit/kit_gfx_data.h"
#include "world/matrix.h"
#include "world/r3d_state.h"
#include "world/sky_clock.h"
#include "world/sky_draw.h"
#include "world/vec_math.h"

namespace kit {

namespace {

constexpr int COMMON_MONTHS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

void put_bytes(uint16_t off, const std::string& s, bool nul = true) {
  for (size_t i = 0; i < s.size(); ++i) ds_wr8(static_cast<uint16_t>(off + i), static_cast<uint8_t>(s[i]));
  if (nul) ds_wr8(static_cast<uint16_t>(off + s.size()), 0);
}

// The fake view window.
int16_t g_win[4] = {0, 0, 320, 200};
int16_t g_centre = 100;
int g_clip_calls = 0;

// The four words are written to the caller's rectangle as x, y, width and height, and the centre
// line is the return value.
int16_t fake_sky_view_window(uint16_t rect) {
  for (uint16_t i = 0; i < 4; ++i) ds_wr16(static_cast<uint16_t>(rect + 2 * i), static_cast<uint16_t>(g_win[i]));
  return g_centre;
}
int16_t fake_sky_clip_to_view() {
  ++g_clip_calls;
  // The result is the last row inside the window: with y 0 and height 200 it is 199.
  return static_cast<int16_t>(g_win[1] + g_win[3] - 1);
}

// The sprite recorders.
std::vector<SpriteCalls::Call> g_sky_calls;
// Made-up far addresses with no game code behind them; SpriteCalls registers a recorder at each,
// so a call through the planted pointer ends up there.
constexpr far_ptr FAKE_FLIP = make_far(0xF7F0, 0x0010);
constexpr far_ptr FAKE_ROT = make_far(0xF7F0, 0x0020);

uint32_t record_sky(bool rotated, const uint16_t* a, unsigned n) {
  SpriteCalls::Call c;
  c.rotated = rotated;
  // Arguments are kept as signed words, so a sprite at FFFCh is recorded as x = -4.
  for (unsigned i = 0; i < n; ++i) c.args.push_back(static_cast<int16_t>(a[i]));
  g_sky_calls.push_back(c);
  return 0;
}
uint32_t record_flip(const uint16_t* a, unsigned n) { return record_sky(false, a, n); }
uint32_t record_rot(const uint16_t* a, unsigned n) { return record_sky(true, a, n); }

// The jump table holds 4-byte far pointers, so slot 29 lies 116 bytes in.
uint16_t jump_slot29() { return static_cast<uint16_t>(layout_var(G_drv_jump_table) + 4 * 29); }

}  // namespace

// ---- Image data ------------------------------------------------------------------

int days_before_month(int m0) {
  // Month 0 gives 0 and month 2 gives 31 + 28 = 59; m0 may be at most 12, which gives 365.
  int d = 0;
  for (int m = 0; m < m0; ++m) d += COMMON_MONTHS[m];
  return d;
}

void plant_sky_image(const SkyImage& image) {
  for (uint16_t i = 0; i < 4; ++i) ds_wr16(static_cast<uint16_t>(KV_SKY_START_ANGLES + 2 * i), image.start_angles[i]);
  for (uint16_t i = 0; i < 3; ++i) ds_wr16(static_cast<uint16_t>(KV_SKY_DEFAULT_LIGHT + 2 * i), image.default_light[i]);
  for (uint16_t i = 0; i < 9; ++i) {
    // Offsets are stored as signed bytes, so -4 becomes FCh.
    ds_wr8(static_cast<uint16_t>(KV_SKY_GLARE_POINTS + 2 * i), static_cast<uint8_t>(image.glare_points[i].first));
    ds_wr8(static_cast<uint16_t>(KV_SKY_GLARE_POINTS + 2 * i + 1), static_cast<uint8_t>(image.glare_points[i].second));
  }
  ds_wr32(KV_SKY_EPOCH, static_cast<uint32_t>(image.epoch));
  for (uint16_t m = 0; m < 12; ++m) {
    ds_wr8(static_cast<uint16_t>(KV_SKY_MONTHS + m), static_cast<uint8_t>(COMMON_MONTHS[m]));
    ds_wr8(static_cast<uint16_t>(KV_SKY_PHASE_MONTHS + m), static_cast<uint8_t>(COMMON_MONTHS[m]));
    ds_wr16(static_cast<uint16_t>(KV_SKY_CUM_DAYS + 2 * m), static_cast<uint16_t>(days_before_month(m)));
  }
  // The length is fixed because put_moon_set writes the digit at character 4 and the NUL makes the
  // sixth byte.
  if (image.moon_name.size() != 5) throw std::logic_error("plant_sky_image: the moon name template is 6 bytes");
  put_bytes(KV_SKY_MOON_NAME, image.moon_name);
  put_bytes(KV_SKY_MOON_KIND, image.moon_kind);
  put_bytes(KV_SKY_STAR_NAME, image.star_name);
  put_bytes(KV_SKY_STAR_KIND, image.star_kind);
  put_bytes(KV_READ_MODE, "rb");
  ds_wr16(KV_DATA_FLAT, 1);
  put_bytes(KV_EXT_SEPARATOR, ".");
  put_bytes(KV_KIND_SEPARATOR, "\\");
}

// ---- Files -----------------------------------------------------------------------

std::string star_file(const std::vector<StarRec>& stars, size_t tail) {
  std::string b;
  // Words go out low byte first, the order the 16-bit program reads them in.
  const auto w = [&b](uint16_t v) {
    b.push_back(static_cast<char>(v & 0xFF));
    b.push_back(static_cast<char>(v >> 8));
  };
  for (const StarRec& s : stars) {
    w(s.flags);
    w(static_cast<uint16_t>(s.offset));
    w(static_cast<uint16_t>(s.decl));
  }
  // The tail makes a file that doesn't end on a record: two stars and a tail of 1 give 13 bytes.
  b.append(tail, '\x5A');
  return b;
}

// Every digit has its own size, 12 x 10 for 1 up to 28 x 18 for 9, so the frame size alone tells
// which bitmap was loaded.
std::pair<int, int> moon_frame_size(int digit) { return {10 + 2 * digit, 9 + digit}; }

Bytes moon_bmp(int digit) {
  const auto [w, h] = moon_frame_size(digit);
  return bmp_plane_file({{w, h}}, Bytes(static_cast<size_t>(w * h), static_cast<uint8_t>(digit)), HiPlane::None);
}

// ---- Calendar oracle ------------------------------------------------------------

CivilDate civil_date(int32_t f) {
  using namespace std::chrono;
  // The date comes from the standard library, not from the planted month tables, so it checks them
  // independently. 1944 is a leap year: day 59 is 29 February, returned as month 1, day 29, year
  // 44.
  const year_month_day d{sys_days{year{1944} / January / 1} + days{f}};
  return {static_cast<int>(static_cast<unsigned>(d.month())) - 1, static_cast<int>(static_cast<unsigned>(d.day())),
          static_cast<int>(d.year()) - 1900};
}

// ---- The game ----------------------------------------------------------------------

SkyGame::SkyGame(const SkyImage& image) : image_(image) {
  // The chunk and driver variables are planted in this flight's memory, so it is made first; as
  // the earlier member it is also destroyed after them.
  flight_ = std::make_unique<SynthFlight>();
  chunks_ = std::make_unique<ChunkVars>(flight_->prog());
  drv_ = std::make_unique<GfxDriverVars>(
      [this](const std::vector<uint8_t>& room) { return flight_->prog().plant(room.data(), room.size()); });
  if (gfx_init(ADAPTER_VGA) != ADAPTER_VGA) throw std::runtime_error("SkyGame: gfx_init failed");
  plant_sky_image(image);
  // The window and the call count outlive a game, so each new one resets them.
  set_window(0, 0, 320, 200, 100);
  g_clip_calls = 0;
  view_window = {fake_sky_view_window, fake_sky_clip_to_view};
  // The camera: identity eye matrix, zoom 7, roll 0.
  const uint32_t mat = r3d_state() + R3D_EYE_MAT;
  // Elements 0, 4 and 8 are the diagonal, where 4000h stands for one. The kind byte after the loop
  // has to agree with the elements.
  for (uint32_t i = 0; i < 9; ++i) lin_wr16(mat + 2 * i, (i % 4 == 0) ? 0x4000 : 0);
  lin_wr8(mat + MAT3_KIND, MAT_IDENTITY);
  set_zoom(7);
  set_eye_roll(0);
}

// The hooks are global and would otherwise still lead to the fakes; the driver is reset here while
// its variables and the flight still exist.
SkyGame::~SkyGame() {
  view_window = {nullptr, nullptr};
  gfx_driver_reset();
}

void SkyGame::put_file(const std::string& name, const std::string& bytes) const {
  std::ofstream out(flight_->dir().path() / name, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void SkyGame::put_moon_set() const {
  for (int d = 1; d <= 9; ++d) {
    std::string name = image_.moon_name;
    name[4] = static_cast<char>('0' + d);
    const Bytes b = moon_bmp(d);
    put_file(name + "." + image_.moon_kind, std::string(b.begin(), b.end()));
  }
}

void SkyGame::set_window(int16_t x, int16_t y, int16_t w, int16_t h, int16_t centre) {
  g_win[0] = x;
  g_win[1] = y;
  g_win[2] = w;
  g_win[3] = h;
  g_centre = centre;
}

int SkyGame::clip_to_view_calls() { return g_clip_calls; }

void SkyGame::set_eye_roll(uint16_t roll) { lin_wr16(r3d_state() + R3D_EYE_ANGLES + ANG_ROLL, roll); }
void SkyGame::set_zoom(int16_t zoom) { lin_wr16(r3d_state() + R3D_ZOOM, static_cast<uint16_t>(zoom)); }

SpriteCalls::SpriteCalls() {
  g_sky_calls.clear();
  // The old pointers are saved before the recorders go in, since the destructor restores from
  // these copies.
  slot_before_ = ds_rd32(jump_slot29());
  rot_before_ = ds_rd32(layout_var(G_rot_fn));
  codeptr_register_abs(FAKE_FLIP, record_flip);
  codeptr_register_abs(FAKE_ROT, record_rot);
  ds_wr32(jump_slot29(), FAKE_FLIP);
  ds_wr32(layout_var(G_rot_fn), FAKE_ROT);
}

SpriteCalls::~SpriteCalls() {
  ds_wr32(jump_slot29(), slot_before_);
  ds_wr32(layout_var(G_rot_fn), rot_before_);
  g_sky_calls.clear();
}

// This is the shared list itself, emptied when a recorder starts or ends, so copy what is needed
// afterwards.
const std::vector<SpriteCalls::Call>& SpriteCalls::calls() const { return g_sky_calls; }

}  // namespace kit
