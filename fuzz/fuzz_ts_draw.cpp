// Fuzz target: the shape drawer on shape tables that the loader's check
// accepts, drawn at arbitrary positions, angles and detail settings
// through the VGA driver into its page.
//
// The input: a header of HEADER_BYTES (see read_setup: the program, the
// shadow pass, the finest-LOD and second-pass switches, the DAC flag, the
// shade-class and translation tables, the forced clip, zoom and near
// plane, the slot's size scale and cap, the window, the eye's and the
// view's angles, the object's position and angles, its state bytes), then
// the table's bytes. Tables the check refuses are skipped; the bitmap
// flag is taken off every shape (bitmap shapes come from their own loader,
// fuzzed by the bmd target).
//
// While every shape of the table is drawn: each polygon reaching the
// driver has 0..20 vertices, in the driver's arrays; nothing is written
// outside the renderer's work fields (the state block from the vertex
// cache to the shading pointers), the driver's polygon arrays and drawing
// colours, the span buffer, the rotated sprite's tables and the stack;
// the bytes around the state blocks, the shading table, the near plane and
// light, the clip rectangle and the driver's other fields stay as they
// were; the stack and the shadow switch are left as found; no assertion
// fires.
//
// With VRNH_FUZZ_SEEDS=DIR in the environment the target writes a few
// inputs into DIR as a starting corpus and ends.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common.h"
#include "program.h"
#include "core/layout.h"
#include "core/mem.h"
#include "enhanced/enh_render_hooks.h"
#include "gfx/gfx_circle.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_prim.h"
#include "gfx/gfx_sprite.h"
#include "gfx_stubs.h"
#include "kit/kit_gfx_data.h"
#include "kit/kit_maths.h"
#include "kit/kit_r3d_shapes.h"
#include "kit/kit_shape_table_file.h"
#include "world/r3d_assert.h"
#include "world/r3d_camera.h"
#include "world/r3d_capture.h"
#include "world/r3d_state.h"
#include "world/render_view.h"
#include "world/set_light.h"
#include "world/shadow.h"
#include "world/sprite_draw.h"
#include "world/shape_internal.h"
#include "world/shape_table.h"
#include "world/sprite_set.h"
#include "world/ts_draw.h"

// The enhanced view's hooks as the renderer sees them without a captured
// scene: no snapshot, the pass flag and the finest-detail answer as set.
namespace {
bool g_enh_finest = false;
}  // namespace
uint8_t enh_pass = 0;
int16_t enh_poly(int16_t) { return 0; }
int16_t enh_poly_fill() { return 0; }
int16_t enh_poly_done() { return 0; }
int16_t enh_ts_object(int16_t) { return 0; }
bool enh_lod_finest() { return g_enh_finest; }
void enh_render_hooks_set_lod_finest(bool on) { g_enh_finest = on; }
void enh_render_hooks_reset() {
  enh_pass = 0;
  g_enh_finest = false;
}

namespace {

// Places in the fuzz program's data segment (the layout variables lie
// below 2000h; the programs' own fixed places of the shape tables, the
// light copy and the sprite slots are left free).
constexpr uint16_t GFX_AT = 0x8000;        // the driver block and its arrays
constexpr uint16_t SCALE_COLS_AT = 0x9000;  // 640 words
constexpr uint16_t SCALE_ROWS_AT = 0x9A00;  // 400 words
constexpr uint16_t ROT_AT = 0xA400;         // rot_cx, rot_cy: 4 words each
constexpr uint16_t SLOT_AT = 0xA500;        // the table's slot record
constexpr uint16_t SPRITE_SLOT_AT = 0xA520;
constexpr uint16_t FRAME_LIST_AT = 0xA530;  // near pointers to the frame headers
constexpr uint16_t FRAMES_AT = 0xA540;      // 10-byte frame headers
constexpr uint16_t VIEW_AT = 0xA600;
constexpr uint16_t EYE_AT = 0xA640;
constexpr uint16_t INST_AT = 0xA680;
constexpr uint16_t STATE_AT = 0xA6C0;       // the instance's state bytes
constexpr uint16_t SHADES_AT = 0xA700;      // 256 bytes
constexpr uint16_t XLAT_AT = 0xA800;        // 256 bytes
constexpr uint16_t STACK_LOW = 0xB000, STACK_TOP = 0xF000;
constexpr uint16_t TABLE_SEG = 0x5000;      // the table, relocated
constexpr uint32_t TABLE_LIN = uint32_t{TABLE_SEG} * 16;
constexpr uint32_t MAX_TABLE = 0x28000;
constexpr uint16_t SPAN_SEG = 0x8C01;       // the span buffer
constexpr uint16_t PIXELS_SEG = 0x8D00;     // the sprites' pixels
constexpr int FRAME_COUNT = 3;
constexpr int MAX_SHAPES = 8;

constexpr size_t HEADER_BYTES = 60;

struct Setup {
  int prog = PROG_KV;
  bool shadow = false, finest = false, second_pass = false, dac = false, shades = false, xlat = false,
       force_clip = false, state = false;
  int16_t zoom = 7, near_n = -1, shadow_lod = 0, scale = 256, cap = 256;
  int16_t win[4] = {0, 0, 320, 200};
  uint16_t eye_angles[3] = {}, view_dir[3] = {}, angles[3] = {};
  uint32_t pos[3] = {};
  uint8_t state_bytes[8] = {};
  int16_t light[3] = {};
};

// The header's bytes, in order.
Setup read_setup(FuzzReader& r) {
  Setup s;
  const uint8_t f = r.byte();
  s.prog = (f & 1) != 0 ? PROG_LM : PROG_KV;
  s.shadow = (f & 2) != 0;
  s.finest = (f & 4) != 0;
  s.second_pass = (f & 8) != 0;
  s.dac = (f & 16) != 0;
  s.shades = (f & 32) != 0;
  s.xlat = (f & 64) != 0;
  s.force_clip = (f & 128) != 0;
  const uint8_t z = r.byte();
  s.zoom = static_cast<int16_t>(z & 15);
  s.state = (z & 16) != 0;
  const uint8_t nb = r.byte();
  s.near_n = (nb & 0x80) != 0 ? static_cast<int16_t>(nb & 15) : -1;
  s.shadow_lod = static_cast<int8_t>(r.byte());
  s.scale = static_cast<int16_t>(r.word());
  s.cap = static_cast<int16_t>(r.word());
  // A window inside the 320 x 200 page.
  const uint16_t wx = r.word() % 320, wy = r.word() % 200;
  s.win[0] = static_cast<int16_t>(wx);
  s.win[1] = static_cast<int16_t>(wy);
  s.win[2] = static_cast<int16_t>(1 + r.word() % (320 - wx));
  s.win[3] = static_cast<int16_t>(1 + r.word() % (200 - wy));
  for (uint16_t& a : s.eye_angles) a = r.word();
  for (uint16_t& a : s.view_dir) a = r.word();
  for (uint32_t& p : s.pos) p = r.dword();
  for (uint16_t& a : s.angles) a = r.word();
  for (int16_t& l : s.light) l = static_cast<int16_t>(r.word());
  for (uint8_t& b : s.state_bytes) b = r.byte();
  return s;
}

int& g_prog = gfxstub::prog_id;
int g_polygons = 0;
int g_fills = 0;  // this input's driver fills
constexpr int TSF_FILL_BUDGET = 400;

uint32_t span_bytes() { return uint32_t{SPAN_BUF_BYTES} << drv_rd8(DRV_YSHIFT); }

// The driver's polygon entry, checked first: the renderer hands it its
// own arrays and at most 20 vertices.
uint16_t checked_polygon(int16_t n, uint16_t xs, uint16_t ys) {
  fuzz_check(n >= 0 && n <= R3D_MAX_POLY, "a polygon of at most 20 vertices reaches the driver");
  fuzz_check(xs == layout_var(G_poly_x) && ys == layout_var(G_poly_y), "the polygon lies in the driver's arrays");
  const int16_t count = static_cast<int16_t>(lin_rd16(r3d_state() + R3D_POLY_N));
  fuzz_check(count >= 0 && count <= R3D_MAX_POLY, "the renderer's polygon count stays within its arrays");
  // Fills are costly under the sanitizers: past a budget per input the
  // checks above still run but the driver fills no more, so one input of
  // thousands of screen-sized polygons stays within the fuzzer's time limit.
  ++g_polygons;
  if (++g_fills > TSF_FILL_BUDGET) return 0;
  return gfx_polygon(n, xs, ys);
}
void no_ems_sprite(uint16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t) {
  fuzz_check(false, "no EMS sprite without a bitmap shape");
}

// The game stopped by its report.
struct stopped {};

struct Range {
  uint32_t from, to;
};

// Every place a draw may change.
std::vector<Range> writable() {
  const uint32_t s = r3d_state();
  const uint32_t ds = seg_lin(FUZZ_DGROUP, 0);
  const uint32_t rec = ds + drv_rec();
  // The driver's span rows start a paragraph before its span segment.
  const uint32_t span = seg_lin(SPAN_SEG - 1, 0);
  std::vector<Range> w = {
      {s + R3D_VCACHE_OFF, s + R3D_SHADES},
      {rec + DRV_CLIP_ON, rec + DRV_CLIP_ON + 1},
      {rec + DRV_FILL_ON, rec + DRV_DRAW_COL + 1},
      {rec + DRV_POLY_X, rec + DRV_PAL_SLOT},
      {span, span + span_bytes()},
      {ds + layout_var(G_poly_scratch), ds + layout_var(G_poly_scratch) + POLY_SCRATCH_BYTES},
      {ds + SCALE_COLS_AT, ds + SCALE_COLS_AT + 2 * 640},
      {ds + SCALE_ROWS_AT, ds + SCALE_ROWS_AT + 2 * 400},
      {ds + ROT_AT, ds + ROT_AT + 16},
      {ds + STACK_LOW, ds + STACK_TOP},
  };
  // The rotated sprite's scalar variables and the circle's state.
  for (const int v : {G_rot_iT, G_rot_iL, G_rot_iB, G_rot_iR, G_circle_state})
    w.push_back({ds + layout_var(v), ds + layout_var(v) + 16});
  return w;
}

bool in_any(const std::vector<Range>& rs, uint32_t a) {
  for (const Range& r : rs)
    if (a >= r.from && a < r.to) return true;
  return false;
}

void enter(const Setup& st) {
  g_prog = st.prog;
  fuzz_enter_program([](layout_table& t) {
    for (const auto& [index, off] : kit::gfx_var_places(GFX_AT)) layout_set_var(t, index, off);
    layout_set_var(t, G_scale_cols, SCALE_COLS_AT);
    layout_set_var(t, G_scale_rows, SCALE_ROWS_AT);
    layout_set_var(t, G_rot_cx, ROT_AT);
    layout_set_var(t, G_rot_cy, ROT_AT + 8);
  });
  dg_sp = STACK_TOP;
  gfx_stub_init();
  drv_wr16(DRV_SPAN_SEG, SPAN_SEG);
  drv_wr8(DRV_DAC_FLAG, st.dac ? 1 : 0);
  enh_render_hooks_reset();
  enh_pass = st.second_pass ? 1 : 0;
  enh_render_hooks_set_lod_finest(st.finest);
}

// The table's slot, the sprite slot with three frames and their pixels.
void plant_slots(const Setup& st, int16_t count) {
  const ts_vars& v = ts_vars_now();
  ds_wr16(v.slots, SLOT_AT);
  ds_wr16(v.slot_count, 1);
  ds_wr16(static_cast<uint16_t>(SLOT_AT + TSLOT_OFF), 0);
  ds_wr16(static_cast<uint16_t>(SLOT_AT + TSLOT_SEG), TABLE_SEG);
  ds_wr16(static_cast<uint16_t>(SLOT_AT + TSLOT_COUNT), static_cast<uint16_t>(count));
  ds_wr16(static_cast<uint16_t>(SLOT_AT + TSLOT_SCALE), static_cast<uint16_t>(st.scale));
  ds_wr16(static_cast<uint16_t>(SLOT_AT + TSLOT_CAP), static_cast<uint16_t>(st.cap));
  ds_wr16(static_cast<uint16_t>(SLOT_AT + TSLOT_SPRITES), 0xFFFF);
  ds_wr16(v.sprite_slots, SPRITE_SLOT_AT);
  ds_wr16(v.sprite_count, 1);
  ds_wr16(static_cast<uint16_t>(SPRITE_SLOT_AT + SPRITE_SLOT_SET), FRAME_LIST_AT);
  ds_wr16(static_cast<uint16_t>(SPRITE_SLOT_AT + SPRITE_SLOT_FRAMES), FRAME_COUNT);
  static const int sizes[FRAME_COUNT][2] = {{8, 8}, {16, 4}, {3, 30}};
  uint16_t pixels = 0;
  for (int k = 0; k < FRAME_COUNT; ++k) {
    const auto hdr = static_cast<uint16_t>(FRAMES_AT + 10 * k);
    ds_wr16(static_cast<uint16_t>(FRAME_LIST_AT + 2 * k), hdr);
    ds_wr16(hdr, PIXELS_SEG);
    ds_wr16(static_cast<uint16_t>(hdr + 2), pixels);
    ds_wr16(static_cast<uint16_t>(hdr + 4), 0);
    ds_wr16(static_cast<uint16_t>(hdr + 6), static_cast<uint16_t>(sizes[k][0]));
    ds_wr16(static_cast<uint16_t>(hdr + 8), static_cast<uint16_t>(sizes[k][1]));
    for (int i = 0; i < sizes[k][0] * sizes[k][1]; ++i)
      lin_wr8(seg_lin(PIXELS_SEG, static_cast<uint16_t>(pixels + i)), static_cast<uint8_t>(16 + k * 8 + i % 7));
    pixels = static_cast<uint16_t>(pixels + sizes[k][0] * sizes[k][1]);
  }
}

// The maths tables and the state blocks' image data (shading table), the
// view's tables, the view and the eye, the camera set up, the near plane and the light.
void plant_camera(const Setup& st) {
  const uint32_t s = r3d_state();
  static bool planted[2] = {};
  if (!planted[st.prog == PROG_LM]) {
    kit::plant_maths_tables(st.prog);
    planted[st.prog == PROG_LM] = true;
  }
  std::memset(mem_range(s + R3D_VCACHE_OFF, R3D_SHADING_END - R3D_VCACHE_OFF), 0, R3D_SHADING_END - R3D_VCACHE_OFF);
  for (int c = 0; c < R3D_SHADE_CLASSES * R3D_SHADE_LEVELS; ++c) lin_wr8(s + R3D_SHADING + static_cast<uint32_t>(c), static_cast<uint8_t>(c * 7));
  for (int c = 0; c < 256; ++c) {
    ds_wr8(static_cast<uint16_t>(SHADES_AT + c), static_cast<uint8_t>(c % 11));
    ds_wr8(static_cast<uint16_t>(XLAT_AT + c), static_cast<uint8_t>(255 - c));
  }
  ds_wr16(static_cast<uint16_t>(EYE_AT + SINST_SHAPE), 0);
  for (int k = 0; k < 3; ++k) ds_wr16(static_cast<uint16_t>(EYE_AT + SINST_ANGLES + 2 * k), st.eye_angles[k]);
  ds_wr16(VIEW_AT + VIEW_ZOOM_SHIFT, static_cast<uint16_t>(st.zoom));
  ds_wr16(VIEW_AT + VIEW_EYE, EYE_AT);
  for (int k = 0; k < 3; ++k) ds_wr16(static_cast<uint16_t>(VIEW_AT + VIEW_DIR + 2 * k), st.view_dir[k]);
  ds_wr16(VIEW_AT + VIEW_WIN_X, static_cast<uint16_t>(st.win[0]));
  ds_wr16(VIEW_AT + VIEW_WIN_Y, static_cast<uint16_t>(st.win[1]));
  ds_wr16(VIEW_AT + VIEW_WIN_W, static_cast<uint16_t>(st.win[2]));
  ds_wr16(VIEW_AT + VIEW_WIN_H, static_cast<uint16_t>(st.win[3]));
  ds_wr16(VIEW_AT + VIEW_SHADES, st.shades ? SHADES_AT : 0);
  ds_wr16(VIEW_AT + VIEW_XLAT, st.xlat ? XLAT_AT : 0);
  cam_begin_frame(VIEW_AT);
  if (st.force_clip) lin_wr8(s + R3D_FORCE_CLIP, 1);
  if (st.near_n >= 0) set_near(st.near_n);
  const uint16_t light = st.prog == PROG_LM ? LM_LIGHT_COPY : KV_LIGHT_COPY;
  for (int k = 0; k < 3; ++k) ds_wr16(static_cast<uint16_t>(light + 2 * k), static_cast<uint16_t>(st.light[k]));
  set_light(static_cast<int16_t>(st.light[0]), static_cast<int16_t>(st.light[1]));
  ds_wr16(layout_var(G_shadow_mode), 0);
  ds_wr16(layout_var(G_shadow_lod), static_cast<uint16_t>(st.shadow_lod));
  set_shadow_colour(9);
}

void write_seeds(const std::string& dir) {
  std::vector<uint8_t> h(HEADER_BYTES, 0);
  auto put16 = [&](size_t at, uint16_t v) {
    h[at] = static_cast<uint8_t>(v);
    h[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  auto put32 = [&](size_t at, uint32_t v) {
    put16(at, static_cast<uint16_t>(v));
    put16(at + 2, static_cast<uint16_t>(v >> 16));
  };
  auto header = [&](uint8_t flags, uint32_t depth, uint32_t up) {
    std::fill(h.begin(), h.end(), 0);
    h[0] = flags;
    h[1] = 7 | 16;
    put16(4, 256);
    put16(6, 256);
    put16(8, 0);
    put16(10, 0);
    put16(12, 319);
    put16(14, 199);
    put32(28, 0);
    put32(32, depth);
    put32(36, up);
    put16(40, 0x0800);
    put16(42, 0x0300);
    put16(44, 0x1234);
    put16(46, 200);
    put16(48, 100);
    put16(50, 400);
    h[52] = 1;
    h[53] = 255;
    return std::string(h.begin(), h.end());
  };
  kit::CubeFaces faces;
  faces.flags = {0x81, 0xA1, 0x80, 0x82, 0x91, 0xA0};
  kit::ShapeDef sprites = kit::simple_shape(300);
  kit::PartDef& p = sprites.lods[0].parts[0];
  p.verts = {{-150, 0, 0}, {150, 0, 0}, {0, 0, 100}};
  p.draws = {kit::DrawDef{1, {}, {60, 0, 0, 50, 50, 0}}};
  kit::PartDef spr;
  spr.verts = p.verts;
  spr.draws = {kit::DrawDef{2, {}, {1, 0, 3, 4, 0, 1}}};
  sprites.lods[0].parts.push_back(spr);
  const kit::Bytes cube = kit::shape_table({kit::cube_shape(100, 0, faces), kit::ring_shape(40, 200)});
  const kit::Bytes rich = kit::shape_table({kit::rich_shape(), sprites});
  fuzz_write_seed(dir, "cube_near", header(0x10, 600, 0), fuzz_view(cube));
  fuzz_write_seed(dir, "cube_clipped", header(0x80, 150, 20), fuzz_view(cube));
  fuzz_write_seed(dir, "cube_far_shell", header(0x61, 40000, 500), fuzz_view(cube));
  fuzz_write_seed(dir, "cube_shadow", header(0x02, 1500, 300), fuzz_view(cube));
  fuzz_write_seed(dir, "rich", header(0x00, 2000, 0), fuzz_view(rich));
  fuzz_write_seed(dir, "rich_shell", header(0x05, 2000, 0), fuzz_view(rich));
  fuzz_write_seed(dir, "rich_far", header(0x00, 200000, 40000), fuzz_view(rich));
}

}  // namespace

// The running program, the shapes by id from the one slot, what the
// drawing does not reach.
uint32_t r3d_state() { return g_prog == PROG_LM ? LM_R3D_STATE : KV_R3D_STATE; }
uint32_t r3d_near_light() { return g_prog == PROG_LM ? LM_R3D_NEAR_LIGHT : KV_R3D_NEAR_LIGHT; }
r3d_gfx_fns r3d_gfx = {checked_polygon, gfx_circle, gfx_sprite_rotated, gfx_bitmap_quad, no_ems_sprite};
void gfx_ega_restore() {}
void prog_test_set_current(int) {}  // the maths kit's test program is not used
// The flight program's report of a bitmap polygon stops the game: accepted
// tables may hold one.
void assert_fail0(far_ptr module, uint16_t line) {
  fuzz_check(g_prog == PROG_KV && module == KV_BITMAP4_MODULE && line == KV_BITMAP4_LINE,
             "the only report of an accepted table: a bitmap polygon in the flight program");
  throw stopped{};
}
void r3d_fail(const r3d_fail_row&) {
  fuzz_check(false, "no assertion while drawing an accepted table");
  std::abort();
}
const ts_vars& ts_vars_now() {
  static constexpr ts_vars KV = {.slots = KV_TS_SLOTS, .slot_count = KV_TS_SLOT_COUNT, .sprite_slots = KV_SPRITE_SLOTS,
                                 .sprite_count = KV_SPRITE_SLOT_COUNT};
  static constexpr ts_vars LM = {.slots = LM_TS_SLOTS, .slot_count = LM_TS_SLOT_COUNT, .sprite_slots = LM_SPRITE_SLOTS,
                                 .sprite_count = LM_SPRITE_SLOT_COUNT};
  return g_prog == PROG_LM ? LM : KV;
}
uint16_t ts_slot(int16_t i) { return static_cast<uint16_t>(ds_rd16(ts_vars_now().slots) + TSLOT_SIZE * i); }
far_ptr shape_ptr(int16_t id) {
  if (id < 0 || id >= static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(SLOT_AT + TSLOT_COUNT)))) return 0;
  lin_wr16(r3d_state() + R3D_SHAPE_TABLE, 0);
  const uint32_t e = lin_rd32(TABLE_LIN + 4u * static_cast<uint32_t>(id));
  return e + (uint32_t{TABLE_SEG} << 16);
}
void bm_draw_item_flat(uint32_t) { fuzz_check(false, "no bitmap item without a bitmap shape"); }

void fuzz_write_seeds(const std::string& dir) { write_seeds(dir); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_fills = 0;
  if (size < HEADER_BYTES || size - HEADER_BYTES > MAX_TABLE) return 0;
  FuzzReader r{data, HEADER_BYTES};
  const Setup st = read_setup(r);
  const auto n = static_cast<uint32_t>(size - HEADER_BYTES);
  std::memset(mem_range(TABLE_LIN, MAX_TABLE), 0, MAX_TABLE);
  if (n != 0) std::memcpy(mem_range(TABLE_LIN, n), data + HEADER_BYTES, n);
  if (!shape_table_fault(TABLE_LIN, n).empty()) return 0;
  int16_t count = 0;
  while (count < MAX_SHAPES && lin_rd32(TABLE_LIN + 4u * static_cast<uint32_t>(count)) != 0) ++count;
  enter(st);
  plant_slots(st, count);
  // Bitmap shapes have their own loader and fuzz target.
  for (int16_t id = 0; id < count; ++id) {
    const far_ptr p = shape_ptr(id);
    far_wr8(p, static_cast<uint8_t>(far_rd8(p) & ~SHAPE_F_BITMAP));
  }
  plant_camera(st);
  ds_wr16(INST_AT + SINST_STATE, st.state ? STATE_AT : 0);
  for (int k = 0; k < 8; ++k) ds_wr8(static_cast<uint16_t>(STATE_AT + k), st.state_bytes[k]);

  const std::vector<Range> ok = writable();
  // A report that stops the program inside the shadow pass leaves the pass
  // switched on and the instance moved onto the ground: the program ends
  // there.
  std::vector<Range> ok_at_stop = ok;
  const uint32_t shadow_switch = seg_lin(FUZZ_DGROUP, layout_var(G_shadow_mode));
  ok_at_stop.push_back({shadow_switch, shadow_switch + 2});
  ok_at_stop.push_back({seg_lin(FUZZ_DGROUP, INST_AT), seg_lin(FUZZ_DGROUP, INST_AT) + SINST_SIZE});
  static std::vector<uint8_t> before(VGA_WINDOW_LO);
  std::memcpy(before.data(), mem, VGA_WINDOW_LO);
  for (int16_t id = 0; id < count; ++id) {
    ds_wr16(INST_AT + SINST_SHAPE, static_cast<uint16_t>(id));
    for (int k = 0; k < 3; ++k) ds_wr32(static_cast<uint16_t>(INST_AT + SINST_POS + 4 * k), st.pos[k]);
    for (int k = 0; k < 3; ++k) ds_wr16(static_cast<uint16_t>(INST_AT + SINST_ANGLES + 2 * k), st.angles[k]);
    std::memcpy(before.data() + seg_lin(FUZZ_DGROUP, INST_AT), mem + seg_lin(FUZZ_DGROUP, INST_AT), SINST_SIZE);
    bool stop = false;
    try {
      if (st.shadow) shadow_draw(INST_AT, st.shadow_lod);
      ts_draw(INST_AT);
    } catch (const stopped&) {
      stop = true;
    }
    if (!stop) {
      fuzz_check(dg_sp == STACK_TOP, "the stack is left as found");
      fuzz_check(ds_rd16(layout_var(G_shadow_mode)) == 0, "the shadow pass is switched off after it");
    }
    for (uint32_t block = 0; block < VGA_WINDOW_LO; block += 256) {
      if (std::memcmp(mem + block, before.data() + block, 256) == 0) continue;
      for (uint32_t a = block; a < block + 256; ++a)
        fuzz_check(mem[a] == before[a] || in_any(stop ? ok_at_stop : ok, a),
                   "nothing written outside the renderer's work fields and the driver's arrays");
    }
    if (stop) break;
  }
  return 0;
}
