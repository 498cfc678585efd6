// Fuzz target: the renderer's polygon clips and centring on arbitrary
// state. The input: an operation byte (near clip 16, 32a, 32b; 2D clip 16,
// 32 by 16-bit steps, 32 by 64-bit steps; centring 16 and 32), a program
// byte (bit 0: the mission shell), then 16-bit words: the vertex count, the
// clip rectangle x1 y1 x2 y2, the near distance and shift, the zoom shift,
// the screen centre, twenty vertex references (taken modulo 255 entries, as
// the drawers form them from bytes); the remaining bytes fill the state
// block's arrays from the vertex states on, repeated.
//
// No operation may write outside its own output arrays (the polygon's
// count, screen and clip arrays, the projected slots of the near clip's
// intersections): a clip whose result would exceed the 20-entry arrays
// leaves an empty polygon; and no count beyond 20 is left.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common.h"
#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "world/r3d_clip.h"
#include "world/r3d_state.h"

namespace {

constexpr uint16_t DGROUP = 0x1000;
constexpr uint16_t VARS_AT = 0x0800;
constexpr uint16_t STACK_TOP = 0xF000;
int g_prog = PROG_KV;

struct Range {
  uint32_t from, to;
};

}  // namespace

int prog_current_id() { return g_prog; }
void codeptr_register_shared(int, codeptr_fn) {}
uint32_t r3d_state() { return g_prog == PROG_LM ? LM_R3D_STATE : KV_R3D_STATE; }
uint32_t r3d_near_light() { return g_prog == PROG_LM ? LM_R3D_NEAR_LIGHT : KV_R3D_NEAR_LIGHT; }

void fuzz_write_seeds(const std::string& dir) {
  for (uint8_t op = 0; op < 8; ++op) {
    std::vector<uint8_t> b = {op, static_cast<uint8_t>(op & 1)};
    const int16_t words[] = {4, 0, 0, 319, 199, 128, 0, 7, 160, 100, 0, 2, 4, 6};
    for (int16_t w : words) {
      b.push_back(static_cast<uint8_t>(w));
      b.push_back(static_cast<uint8_t>(static_cast<uint16_t>(w) >> 8));
    }
    for (int k = 0; k < 64; ++k) b.push_back(static_cast<uint8_t>(k * 37));
    fuzz_write_seed(dir, "op" + std::to_string(op), "", fuzz_view(b));
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const auto table = [] {
    auto t = std::make_unique<layout_table>();
    t->name = "fuzz";
    for (int i = 0; i < LAYOUT_VAR_COUNT; ++i) layout_set_var(*t, i, VARS_AT + 0x10u * static_cast<unsigned>(i));
    mem_init_machine();
    return t;
  }();
  prog_layout = table.get();
  cur_dgroup = DGROUP;
  dg_sp = STACK_TOP;
  FuzzReader r{data, size};
  const uint8_t op = r.byte() % 8;
  g_prog = (r.byte() & 1) ? PROG_LM : PROG_KV;
  const uint32_t s = r3d_state(), nl = r3d_near_light();
  std::memset(mem_range(s + R3D_VCACHE_OFF, R3D_SHADING_END - R3D_VCACHE_OFF), 0, R3D_SHADING_END - R3D_VCACHE_OFF);
  lin_wr16(s + R3D_POLY_N, r.word());
  ds_wr16(layout_var(G_drv_clip_x1), r.word());
  ds_wr16(layout_var(G_drv_clip_y1), r.word());
  ds_wr16(layout_var(G_drv_clip_x2), r.word());
  ds_wr16(layout_var(G_drv_clip_y2), r.word());
  lin_wr16(nl + R3D_NEAR_DIST, r.word());
  lin_wr16(nl + R3D_NEAR_SHIFT, r.word());
  lin_wr16(s + R3D_ZOOM, r.word());
  lin_wr16(s + R3D_DEFAULT_NEAR, r.word());
  lin_wr16(s + R3D_CENTRE_X, r.word());
  lin_wr16(s + R3D_CENTRE_Y, r.word());
  for (uint32_t i = 0; i < R3D_MAX_POLY; ++i) lin_wr16(s + R3D_POLY_REFS + 2 * i, static_cast<uint16_t>(2 * (r.word() % 255)));
  if (r.n > 0) {
    const uint8_t* rest = r.p;
    const size_t n = r.n;
    for (uint32_t k = 0; R3D_VSTATE + k < R3D_LIGHT_MAT; ++k) lin_wr8(s + R3D_VSTATE + k, rest[k % n]);
  }
  const int16_t count_in = static_cast<int16_t>(lin_rd16(s + R3D_POLY_N));
  const std::vector<uint8_t> before(mem_range(s, R3D_SHADING_END), mem_range(s, R3D_SHADING_END) + R3D_SHADING_END);

  std::vector<Range> allowed;
  const Range poly = {R3D_POLY_X, R3D_CLIP_X}, poly_hi = {R3D_POLY_X_HI, R3D_CLIP_X_HI};
  const Range count = {R3D_POLY_N, R3D_POLY_N + 2};
  switch (op) {
    case 0: near_clip16(); break;
    case 1: near_clip32a(); break;
    case 2: near_clip32b(); break;
    case 3: clip2d16(); break;
    case 4: clip2d32(0); break;
    case 5: clip2d32(1); break;
    case 6: poly_add_centre16(); break;
    default: poly_add_centre32(); break;
  }
  if (op <= 2) {
    allowed = {count, poly, poly_hi, {R3D_PX, R3D_POLY_X_HI}, {R3D_PX_HI, R3D_LIGHT_MAT}};
  } else if (op <= 5) {
    allowed = {count, {R3D_POLY_X, R3D_VX}, {R3D_POLY_X_HI, R3D_VX_HI}};
  } else {
    allowed = {poly, poly_hi};
  }
  for (uint32_t k = 0; k < R3D_SHADING_END; ++k) {
    if (lin_rd8(s + k) == before[k]) continue;
    bool ok = false;
    for (const Range& a : allowed) ok = ok || (k >= a.from && k < a.to);
    fuzz_check(ok, "a write outside the operation's arrays");
  }
  const int16_t count_out = static_cast<int16_t>(lin_rd16(s + R3D_POLY_N));
  const bool untouched_small = op >= 3 && op <= 5 && count_in < 2;
  fuzz_check(op >= 6 || untouched_small || (count_out >= 0 && count_out <= R3D_MAX_POLY), "a count beyond 20");
  fuzz_check(dg_sp == STACK_TOP, "the data-segment stack kept");
  return 0;
}
