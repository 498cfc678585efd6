// Fuzz target: arbitrary bytes as the shape data D of a bitmap shape. The
// loader's check must refuse D or accept one from which every frame the
// drawing can choose (any elevation, bearing and state value) is read
// inside D: an independent, bounds-checked walk of the same lists gives
// the items, and the sprites drawn must be those items in order (items
// of zero size are skipped).
//
// The first four input bytes choose the program (bit 0 of byte 0: the
// mission shell), the tilt switch and percentage, and the multiplier; the
// rest is D. With VRNH_FUZZ_SEEDS=DIR in the environment the target
// writes a few valid inputs into DIR as a starting corpus and ends.
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "common.h"
#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "kit/kit_bmd.h"
#include "program.h"
#include "world/bm_shape.h"
#include "world/bmd_file.h"
#include "world/r3d_assert.h"
#include "world/r3d_capture.h"
#include "world/r3d_internal.h"
#include "world/r3d_place.h"
#include "world/r3d_state.h"
#include "world/shell_3d.h"
#include "world/sprite_draw.h"
#include "world/ts_draw.h"

namespace {

constexpr uint16_t REC_SEG = 0x3000;
constexpr uint16_t FRAMES_AT = 0x9000;  // near: one 10-byte frame header per sprite number
constexpr int FRAME_COUNT = 128;
int g_prog = PROG_KV;
std::vector<int16_t> g_angles;  // the angle argument of every sprite drawn

void record(uint16_t, int16_t, int16_t, int16_t angle, int16_t, int16_t, int16_t, int16_t) { g_angles.push_back(angle); }
uint16_t no_polygon(int16_t, uint16_t, uint16_t) { return 0; }
void no_circle(int16_t, int16_t, int16_t) {}
void no_quad(uint16_t, uint16_t, uint16_t) {}

// The reference walk: the items of the frame chosen by the angles and the
// state, reading D through checked accesses only.
struct ref_walk {
  const std::vector<uint8_t>& d;
  uint16_t w(uint32_t at) const { return static_cast<uint16_t>(d.at(at) | d.at(at + 1) << 8); }
  // The value of the nearest key, or -1 for an empty list.
  int32_t pick(uint32_t at, uint16_t angle) const {
    const uint16_t n = w(at);
    int32_t best = -1, value = -1;
    for (uint16_t k = 0; k < n; ++k) {
      const auto diff = static_cast<int16_t>(w(at + 2 + 4u * k) - angle);
      const int32_t dist = diff == -32768 ? 0x7FFF : (diff < 0 ? -diff : diff);
      if (best < 0 || dist < best) {
        best = dist;
        value = w(at + 4 + 4u * k);
      }
    }
    return value;
  }
  std::vector<int16_t> angles(uint16_t elev, uint16_t azim, uint16_t state) const {
    std::vector<int16_t> r;
    const int32_t a = pick(20u + 2u * w(18), elev);
    if (a < 0) return r;
    const int32_t v = pick(static_cast<uint32_t>(a), azim);
    if (v < 0) return r;
    const uint16_t g = w(static_cast<uint32_t>(v));
    if (g == 0) return r;
    uint32_t pos = static_cast<uint32_t>(v) + 2;
    for (uint16_t k = 0; k < state % g; ++k) pos += 2 + 9u * w(pos);
    const uint16_t items = w(pos);
    for (uint16_t i = 0; i < items; ++i) r.push_back(static_cast<int16_t>(w(pos + 2 + 9u * i + 7)));
    return r;
  }
};

bool subsequence(const std::vector<int16_t>& got, const std::vector<int16_t>& of) {
  size_t j = 0;
  for (const int16_t a : got) {
    while (j < of.size() && of[j] != a) ++j;
    if (j == of.size()) return false;
    ++j;
  }
  return true;
}

}  // namespace

// The running program and the pieces of the renderer the frame drawing
// does not reach.
int prog_current_id() { return g_prog; }
void codeptr_register_shared(int, codeptr_fn) {}
uint32_t r3d_state() { return g_prog == PROG_LM ? LM_R3D_STATE : KV_R3D_STATE; }
uint32_t r3d_near_light() { return g_prog == PROG_LM ? LM_R3D_NEAR_LIGHT : KV_R3D_NEAR_LIGHT; }
void r3d_fail(const r3d_fail_row&) { fuzz_check(false, "no assertion while drawing an accepted shape"); std::abort(); }
r3d_gfx_fns r3d_gfx = {no_polygon, no_circle, record, no_quad, record};
uint16_t bitmap_global(int16_t n) {
  return n >= 0 && n < FRAME_COUNT ? static_cast<uint16_t>(FRAMES_AT + 10 * n) : 0;
}
void bm_draw_item_flat(uint32_t) {}
far_ptr shape_ptr(int16_t) { return 0; }
void shape_set_ptr(int16_t, far_ptr) {}
int16_t obj_set_position(uint16_t) { return 0; }
void obj_set_orientation() {}
int32_t apparent_size(uint16_t) { return 0; }
int16_t ts_visible_lod() { return 1; }
int16_t corner_out(uint16_t, uint16_t) { return 1; }
int16_t r3d::near_dist() { return 128; }

void fuzz_write_seeds(const std::string& dir) {
  kit::BmdDef d = kit::bmd_simple({kit::BmdItem{0, 3, -2, 0, 0, 0x100}, kit::BmdItem{1, 0, 0, 2048, 512, 0}}, 3);
  d.elevations.push_back(kit::BmdElevation{0x3000, {kit::BmdAzimuth{0, {{kit::BmdItem{2}}, {}, {kit::BmdItem{1}}}},
                                                   kit::BmdAzimuth{-0x4000, {{kit::BmdItem{0}}}}}});
  fuzz_write_seed(dir, "two", std::string("\x00\x00\x00\x01", 4), fuzz_view(kit::bmd_data(d)));
  fuzz_write_seed(dir, "tilt", std::string("\x00\x01\x32\x01", 4), fuzz_view(kit::bmd_data(d)));
  fuzz_write_seed(dir, "shell", std::string("\x01\x01\x32\x02", 4), fuzz_view(kit::bmd_data(d)));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size - 4 > 0xFFF0 - BMR_D) return 0;
  const std::vector<uint8_t> d(data + 4, data + size);
  if (!bmd_data_ok(d.data(), static_cast<uint32_t>(d.size()))) return 0;
  g_prog = (data[0] & 1) != 0 ? PROG_LM : PROG_KV;
  fuzz_enter_program([](layout_table&) {});
  // The record at REC_SEG:0, frames of sizes 1..40 by number.
  const uint32_t rec = seg_lin(REC_SEG, 0);
  std::memset(mem_range(rec, BMR_D), 0, BMR_D);
  lin_wr16(rec + BMR_TILT, data[1]);
  lin_wr16(rec + BMR_TOP_PCT, data[2]);
  if (!d.empty()) std::memcpy(mem_range(rec + BMR_D, static_cast<uint32_t>(d.size())), d.data(), d.size());
  for (int n = 0; n < FRAME_COUNT; ++n) {
    const auto f = static_cast<uint16_t>(FRAMES_AT + 10 * n);
    ds_wr16(static_cast<uint16_t>(f + 6), static_cast<uint16_t>(1 + n % 40));
    ds_wr16(static_cast<uint16_t>(f + 8), static_cast<uint16_t>(1 + (n * 7) % 40));
  }
  bm_reset_size_cap();
  bm_set_mult(static_cast<int16_t>(data[3]));
  if (g_prog == PROG_LM) ds_wr16(LM_BM_ITEM_MODE, 1);
  const uint32_t st = r3d_state();
  lin_wr16(st + R3D_ZOOM, 7);
  lin_wr16(st + R3D_DEFAULT_NEAR, 128);
  lin_wr16(st + R3D_CENTRE_X, 160);
  lin_wr16(st + R3D_CENTRE_Y, 100);
  lin_wr16(st + R3D_OBJ_EYE16 + 2, 640);
  lin_wr16(st + R3D_APP_SIZE, 127);
  const ref_walk ref{d};
  static const uint16_t angles[] = {0x0000, 0x3FD0, 0x4000, 0x7FFF, 0x8000, 0xC000, 0xF000};
  for (const uint16_t elev : angles)
    for (const uint16_t azim : angles)
      for (const uint16_t state : {0, 1, 2, 7, 255}) {
        ds_wr16(layout_var(G_bm_elev), elev);
        ds_wr16(layout_var(G_bm_azim), azim);
        g_angles.clear();
        bm_draw_frame(make_far(REC_SEG, BMR_TILT), state);
        fuzz_check(subsequence(g_angles, ref.angles(elev, azim, state)), "the sprites drawn are the frame's items");
      }
  return 0;
}
