// Fuzz target: a cockpit's gauge layout file and the gauges drawn from it.
// The input starts with 1 byte of settings, then the layout file:
//   byte 0   bit 0: frozen; bit 1: every draw redraws all
//            bits 2-3: frames in the gauge sprite set (1-4)
// The live value block takes the input's last 33 bytes (when the input
// has them past the layout's header) and changes between the four draws.
//
// A refused layout writes nothing. A taken one holds its count of records
// in one far block; the draws then write only the gauge panel, the value
// blocks, the records' page rectangles, the driver's clip and drawing
// fields and the stack's temporaries; every sprite drawn is a frame of the
// set (frame indices beyond it draw nothing).
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "assert_stubs.h"
#include "common.h"
#include "core/host/host.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/far_heap.h"
#include "dos/kv_memory.h"
#include "ds_guard.h"
#include "flight/gauges.h"
#include "gfx/gfx_driver.h"
#include "gfx_stubs.h"
#include "kit/kit_gfx_data.h"
#include "program.h"

namespace {

constexpr uint16_t GFX_AT = 0x5000;
constexpr uint16_t SET_AT = 0x7000;  // the sprite set: up to 4 frame pointers and the zero
constexpr uint16_t FRAMES_AT = 0x7010;
constexpr uint16_t FRAME_BYTES = 10;

[[noreturn]] void not_here(const char* what) {
  fuzz_check(false, what);
  std::abort();
}

int g_frames = 0;

}  // namespace

// What the drawing reaches beyond the gauges, reduced to what the target
// checks: the shell's view is 0, the window clip is left alone, sprites
// are checked to be frames of the set, and nothing loads or frees files.
int16_t fr_view_get() { return 0; }
int16_t clip_to_view() { return drv_rdi16(DRV_CLIP_Y2); }
int16_t bmp_count(uint16_t set) {
  int16_t n = 0;
  while (set != 0 && ds_rd16(static_cast<uint16_t>(set + 2 * n)) != 0) ++n;
  return n;
}
uint32_t bmp_draw(uint16_t frame, int16_t, int16_t, uint16_t) {
  bool ok = false;
  for (int i = 0; i < g_frames; ++i) ok = ok || frame == FRAMES_AT + FRAME_BYTES * i;
  fuzz_check(ok, "a sprite drawn is a frame of the set");
  return 0;
}
void pages_bg_to_back() {
  drv_wr16(DRV_PAGE_READ, drv_rd16(DRV_PAGE_BG));
  drv_wr16(DRV_PAGE_WRITE, drv_rd16(DRV_PAGE_BACK));
}
void gfx_copy_rect(int16_t x, int16_t y, int16_t w, int16_t h) { drv_call(4, x, y, w, h); }
void servo_init(uint16_t) { not_here("servo_init"); }
int16_t servo_step(uint16_t) { not_here("servo_step"); }
int16_t fm_cruise_speed_here(uint16_t) { not_here("fm_cruise_speed_here"); }
void bmp_free(uint16_t) { not_here("bmp_free"); }
uint16_t bmp_load(uint16_t) { not_here("bmp_load"); }
uint16_t res_name(uint16_t, uint16_t) { not_here("res_name"); }
std::string dos_path_copy(uint16_t) { not_here("dos_path_copy"); }
uint16_t my_fopen(uint16_t, uint16_t) { not_here("my_fopen"); }
int16_t my_fclose(uint16_t) { not_here("my_fclose"); }
std::vector<uint8_t> file_read_bytes(uint16_t, uint32_t) { not_here("file_read_bytes"); }
uint16_t rtl_rand() { not_here("rtl_rand"); }
// The far block allocator's near-heap side and the printer's stream side
// are not reached.
void lib_free(uint16_t) { not_here("lib_free"); }
uint16_t safe_malloc(uint16_t) { not_here("safe_malloc"); }
uint16_t rtl_malloc(uint16_t) { not_here("rtl_malloc"); }
void rtl_free(uint16_t) { not_here("rtl_free"); }
uint16_t rtl___fputn(uint16_t, uint16_t, uint16_t) { not_here("rtl___fputn"); }
uint16_t rtl_stdout_fp() { not_here("rtl_stdout_fp"); }

namespace {

void enter() {
  fuzz_enter_program([](layout_table& t) {
    for (const auto& [index, off] : kit::gfx_var_places(GFX_AT)) layout_set_var(t, index, off);
  });
  gfx_stub_init();
  dg_sp = 0xF000;
  for (const uint16_t f : {KV_FMT_ALTIMETER, KV_FMT_AMMO1, KV_FMT_AMMO2, KV_FMT_ROCKETS}) {
    ds_wr8(f, '%');
    ds_wr8(static_cast<uint16_t>(f + 1), 'd');
    ds_wr8(static_cast<uint16_t>(f + 2), 0);
  }
}

void write_seeds(const std::string& dir) {
  std::string l(32, '\0');
  l.replace(0, 5, "TILES");
  l.replace(16, 6, "GAUGES");
  l[30] = 20;
  for (int id = 0; id < 20; ++id) {
    std::string r(28, '\0');
    r[0] = static_cast<char>(id);
    r.replace(2, 4, "FACE");
    const int v[6] = {id % 3, 10 * id, 100 + id, 3, 4, 12};
    for (int k = 0; k < 6; ++k) r[16 + 2 * k] = static_cast<char>(v[k]);
    l += r;
  }
  l += std::string(33, '\x41');
  fuzz_write_seed(dir, "all", std::string_view("\x0C", 1), l);
  fuzz_write_seed(dir, "frozen", std::string_view("\x07", 1), l);
}

}  // namespace

void fuzz_write_seeds(const std::string& dir) { write_seeds(dir); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  enter();
  g_frames = 1 + ((data[0] >> 2) & 3);
  const std::vector<uint8_t> file(data + 1, data + size);
  for (int i = 0; i < g_frames; ++i) ds_wr16(static_cast<uint16_t>(SET_AT + 2 * i), static_cast<uint16_t>(FRAMES_AT + FRAME_BYTES * i));
  for (int i = 0; i < g_frames; ++i) {
    const auto fr = static_cast<uint16_t>(FRAMES_AT + FRAME_BYTES * i);
    ds_wr16(static_cast<uint16_t>(fr + BMF_W), 4);
    ds_wr16(static_cast<uint16_t>(fr + BMF_H), 3);
  }
  const fuzz_memory_state mem_before = fuzz_memory();
  {
    const DsGuard guard;
    const char* fault = gauge_layout_fault(file);
    if (fault != nullptr) {
      guard.check({}, "a refused layout writes nothing");
      return 0;
    }
    fuzz_check(gauge_layout_take(file) || fuzz_memory() == mem_before, "no record block: nothing allocated");
    guard.check({{KV_GAUGE_TILE_NAME, 0x3FF0u - KV_GAUGE_TILE_NAME}}, "the layout writes only the gauge panel");
  }
  const auto n = static_cast<int16_t>(ds_rd16(KV_GAUGE_COUNT));
  const far_ptr recs = ds_rd32(KV_GAUGE_RECS);
  if (n > 0 && recs == 0) return 0;
  ds_wr16(KV_GAUGE_SET, SET_AT);
  ds_wr8(KV_GAUGE_FROZEN, data[0] & 1);
  const uint32_t block = far_lin(recs), block_end = block + uint32_t{GREC_BYTES} * static_cast<uint32_t>(n);
  static std::vector<uint8_t> before(VGA_WINDOW_LO);  // one buffer for every input
  std::memcpy(before.data(), mem, VGA_WINDOW_LO);
  const uint32_t ds = seg_lin(cur_dgroup, 0);
  const uint32_t rec = ds + drv_rec();
  for (int frame = 0; frame < 4; ++frame) {
    for (uint16_t i = 3; i < GV_BYTES; ++i) {
      const size_t at = size - GV_BYTES + i;
      const uint8_t b = size > GLF_HEADER_BYTES + GV_BYTES ? data[at] : static_cast<uint8_t>(i * 37);
      ds_wr8(static_cast<uint16_t>(KV_GAUGE_LIVE + i), static_cast<uint8_t>(b + frame * 61));
    }
    gauges_draw(static_cast<int16_t>((data[0] >> 1) & 1));
  }
  fuzz_each_change(mem, before.data(), VGA_WINDOW_LO, [&](uint32_t a) {
    const bool ok = (a >= ds + KV_GAUGE_TILE_NAME && a < ds + 0x3FF0) || (a >= block && a < block_end) ||
                    (a >= rec && a < rec + DRV_REC_BYTES) || (a >= ds + 0xE000 && a < ds + 0xF000);
    fuzz_check(ok, "the draws write only the panel, the records, the driver block and the stack");
  });
  return 0;
}
