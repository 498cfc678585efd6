// The frame kit.
#include "kit/kit_frame.h"

#include <cstring>
#include <stdexcept>

#include "core/codeptr.h"
#include "core/layout.h"
#include "dos/far_heap.h"
#include "dos/vga.h"
#include "flight/flight_camera.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_gfx.h"
#include "kit/kit_layout.h"
#include "kit/kit_pages.h"
#include "enhanced/enh_pass_hooks.h"
#include "enhanced/enh_render_hooks.h"
#include "enhanced/enhanced.h"
#include "sim/object_rec.h"
#include "sim/plane_fly.h"
#include "world/area_file.h"
#include "world/draw_object.h"
#include "world/horizon.h"
#include "world/matrix.h"
#include "world/r3d_state.h"
#include "world/elem_pool.h"
#include "world/frame_links.h"
#include "world/fx_pool.h"
#include "world/palfx.h"
#include "world/render_scene.h"
#include "world/scene.h"
#include "world/scene_effects.h"
#include "world/sky_draw.h"

namespace kit {

namespace {

// What the fakes below answer or count. They sit at file scope because the fakes are plain
// functions without a context argument, so a test sets them through FrameGame's static methods,
// and frame_devices puts all four back to 0.
int16_t g_view_number = 0;
int16_t g_fullscreen = 0;
uint16_t g_outside_target = 0;
int g_limit_calls = 0;

void fake_limit_window(uint16_t) { ++g_limit_calls; }
int16_t fake_fullscreen() { return g_fullscreen; }
int16_t fake_view_get() { return g_view_number; }
// Fills four words from rect on, so the caller must own the eight bytes there.
int16_t fake_frame_view_window(uint16_t rect) {
  const int16_t win[4] = {0, 0, 320, 200};
  for (uint16_t i = 0; i < 4; ++i) ds_wr16(static_cast<uint16_t>(rect + 2 * i), static_cast<uint16_t>(win[i]));
  return 100;
}
int16_t fake_frame_clip_to_view() { return 199; }
uint16_t fake_outside_target() { return g_outside_target; }

// The game's own entries of the frame's shell table, kept while the fakes
// stand in for them.
frame_shell_hooks kf_game_shell;
// True while kf_game_shell holds the saved table. It keeps a second frame_devices from saving the
// fakes as if they were the game's entries, and keeps give_back_frame_shell from installing a
// table that was never saved.
bool kf_shell_held = false;
void give_back_frame_shell() {
  if (kf_shell_held) frame_shell = kf_game_shell;
  kf_shell_held = false;
}

constexpr uint16_t FRAME_PLANE_BYTES = 264;
constexpr uint16_t DOT_COLOUR = 77;
constexpr uint16_t AIRCRAFT_DOT_WORD = 129;
constexpr int MAX_DOTS = 40;
constexpr uint16_t SHIP_BYTES = 200;
constexpr uint16_t FLIGHT_BYTES = 86;
constexpr uint16_t NO_DAMAGE_BYTES = 16;  // a damage model's head: flags word 0, no parts

uint16_t plant_frame_zeros(SynthFlight& f, size_t n) { return f.plant(std::vector<uint8_t>(n, 0)); }

std::vector<uint8_t> g_snapshot;
int g_begins = 0, g_ends = 0;

// The snapshot is taken before the flag goes up, and it covers the whole of mem, so whatever the
// second pass writes there is gone after fake_end.
int16_t fake_begin() {
  ++g_begins;
  g_snapshot.assign(mem, mem + MEM_SIZE);
  enh_pass = 1;
  return 1;
}
void fake_end() {
  ++g_ends;
  // Needs a fake_begin before it: the copy reads MEM_SIZE bytes from the snapshot, which is filled
  // only there.
  std::memcpy(mem, g_snapshot.data(), MEM_SIZE);
  enh_pass = 0;
}

// The video card and driver in VGA mode, the sky, the view window and
// the eye's matrix, and the fake shell of the frame.
void frame_devices() {
  vga_init();
  gfx_driver_reset();
  ds_wr8(layout_var(G_gfx_bios_mode), 0xFF);
  set_blk8(DRV_HW_PRESENT, 1);
  if (gfx_init(ADAPTER_VGA) != ADAPTER_VGA) throw std::runtime_error("frame drawing: gfx_init failed");
  if (sky_alloc() == 0) throw std::runtime_error("frame drawing: sky_alloc failed");
  view_window = {fake_frame_view_window, fake_frame_clip_to_view};
  const uint32_t mat = r3d_state() + R3D_EYE_MAT;
  // Nine words, row after row. i % 4 == 0 picks entries 0, 4 and 8, the diagonal, where 0x4000
  // stands for one. The kind byte set below must agree with these words.
  for (uint32_t i = 0; i < 9; ++i) lin_wr16(mat + 2 * i, (i % 4 == 0) ? 0x4000 : 0);
  lin_wr8(mat + MAT3_KIND, MAT_IDENTITY);
  lin_wr16(r3d_state() + R3D_ZOOM, 7);
  g_view_number = 0;
  g_fullscreen = 0;
  g_outside_target = 0;
  g_limit_calls = 0;
  // The game's own entries are kept and put back when the frame is done.
  if (!kf_shell_held) kf_game_shell = frame_shell;
  // The fakes go in on every call, but the saved table stays the one from the first call until
  // give_back_frame_shell clears this flag.
  kf_shell_held = true;
  frame_shell = {fake_limit_window, fake_fullscreen, fake_view_get, fake_outside_target};
}

// The overlay stubs the frame stores and the dots' colour table (kit.h),
// and no celestial bodies.
void frame_stubs() {
  plant_frame_image();
  ds_wr8(RS_NO_CELESTIAL, 1);
}

}  // namespace

// The stub constants hold segments relative to the program's load segment, so SEG_LOAD is added to
// reach the place in memory; the offsets are used as they are.
void plant_frame_image() {
  plant_far_jump(static_cast<uint16_t>(far_seg(RS_STUB_DRAW_OBJECT) + SEG_LOAD), far_off(RS_STUB_DRAW_OBJECT),
                 codeptr_far(KV_DRAW_OBJECT_FN));
  plant_far_jump(static_cast<uint16_t>(far_seg(RS_STUB_GROUND_DOTS) + SEG_LOAD), far_off(RS_STUB_GROUND_DOTS),
                 codeptr_far(KV_GROUND_SPEED_DOTS));
  plant_far_jump(static_cast<uint16_t>(far_seg(RS_STUB_CELESTIAL) + SEG_LOAD), far_off(RS_STUB_CELESTIAL),
                 codeptr_far(KV_DRAW_CELESTIAL));
  // The results stay within 200 to 249 and repeat every 50 colours: colour 49 becomes 249, colour
  // 50 becomes 200 again, and the last one, 135, becomes 235.
  for (uint16_t c = 0; c < DOTS_TABLE_BYTES; ++c)
    ds_wr8(static_cast<uint16_t>(FXS_DOT_COLOURS + c), static_cast<uint8_t>(FRAME_DOT_COLOUR_BASE + c % FRAME_DOT_COLOURS));
}

FrameGame::FrameGame(const SceneWorld& w) {
  // A frame world starts with the enhanced view at its defaults (off), so
  // no second pass runs unless a test turns the view on.
  enh_reset();
  // The scene must exist before anything below, since f(), eye() and view() all go through it.
  scene_ = std::make_unique<SceneGame>(w);
  frame_devices();
  SynthFlight& fl = f();
  eye_ = scene_->eye();
  view_ = scene_->view();
  ds_wr16(KV_MAIN_VIEW, view_);  // the camera is on the scene's eye
  // These two zeroed records are shared by all planes and ships. They must be planted before the
  // first add_plane, which stores their offsets in the new record.
  flight_ = plant_frame_zeros(fl, FLIGHT_BYTES);
  no_damage_ = plant_frame_zeros(fl, NO_DAMAGE_BYTES);
  frame_stubs();
  // Aircraft type 0 in slot 0: the far dots' colour.
  fl.set_aircraft_slots(1);
  fl.set_aircraft_type(0, 0, 0);
  // The player's plane is built like any other, far below the scene, and then dropped from
  // planes_, so publish_lists never lists it.
  const uint16_t player = add_plane({0, 0, -100000}, 0);
  planes_.clear();
  ds_wr16(FXS_PLAYER_PLANE, player);
  ds_wr16(static_cast<uint16_t>(plane_aircraft_rec(player) + AIRCRAFT_DOT_WORD), DOT_COLOUR);
  ds_wr16(FXS_FAR_DOTS, plant_frame_zeros(fl, FARDOT_SIZE * MAX_DOTS));
  ds_wr16(FXS_EFFECT_BASE, 0);
  // Nothing has been added yet, so this publishes zero counts and valid empty lists; a test that
  // adds no objects can draw at once.
  publish_lists();
  fx_pool_create();
  if (ds_rd16(KV_FX_POOL) == 0) throw std::runtime_error("FrameGame: no effect pool");
}

void arm_frame_drawing(SynthFlight& fl, bool game_shell) {
  frame_devices();
  if (game_shell) {
    // frame_devices has just installed the fakes, so they are taken out again here. The empty pair
    // leaves the view window to the game's own code.
    give_back_frame_shell();
    view_window = {nullptr, nullptr};
  }
  frame_stubs();
  ds_wr16(FXS_FAR_DOTS, plant_frame_zeros(fl, FARDOT_SIZE * MAX_DOTS));
}

void disarm_frame_drawing() {
  give_back_frame_shell();
  view_window = {nullptr, nullptr};
  gfx_driver_reset();
}

std::vector<uint8_t> FrameGame::page() const { return page_pixels(blk16(DRV_PAGE_BACK)); }

// This body runs before scene_ is destroyed, so the effect pool is freed while the flight program
// it lives in still exists. The pass flag is lowered too, in case a test ended in the middle of a
// second pass.
FrameGame::~FrameGame() {
  fx_pool_free();
  give_back_frame_shell();
  view_window = {nullptr, nullptr};
  enh_pass = 0;
  gfx_driver_reset();
}

void FrameGame::set_view_number(int16_t v) { g_view_number = v; }
void FrameGame::set_fullscreen(int16_t on) { g_fullscreen = on; }
void FrameGame::set_outside_target(uint16_t obj) { g_outside_target = obj; }
int FrameGame::limit_window_calls() { return g_limit_calls; }

void FrameGame::set_eye(V3 pos) { put_lvec(static_cast<uint16_t>(eye_ + 2), pos); }

// The angles follow the position: it starts at +2 and takes three 32-bit values, 12 bytes, which
// puts pitch at +14.
void FrameGame::set_eye_angles(int16_t pitch, int16_t roll, int16_t heading) {
  ds_wr16(static_cast<uint16_t>(eye_ + 14), static_cast<uint16_t>(pitch));
  ds_wr16(static_cast<uint16_t>(eye_ + 16), static_cast<uint16_t>(roll));
  ds_wr16(static_cast<uint16_t>(eye_ + 18), static_cast<uint16_t>(heading));
}

// The record starts as zeros and only the fields below are set. The plane stays out of the world's
// lists until publish_lists runs.
uint16_t FrameGame::add_plane(V3 pos, int16_t shape) {
  const uint16_t p = plant_frame_zeros(f(), FRAME_PLANE_BYTES);
  ds_wr16(p, OBJ_CLASS_CREATED | DRAW_PLANE);
  ds_wr16(static_cast<uint16_t>(p + OBJ_SHAPE), static_cast<uint16_t>(shape));
  put_lvec(static_cast<uint16_t>(p + OBJ_POS), pos);
  ds_wr8(static_cast<uint16_t>(p + OBJ_KIND), KIND_PLANE);
  ds_wr16(static_cast<uint16_t>(p + OBJ_FLIGHT), flight_);
  ds_wr16(static_cast<uint16_t>(p + OBJ_DMG_MODEL), no_damage_);
  planes_.push_back(p);
  return p;
}

uint16_t FrameGame::add_ship(V3 pos, int16_t shape) {
  const uint16_t p = plant_frame_zeros(f(), SHIP_BYTES);
  ds_wr16(p, OBJ_CLASS_CREATED | DRAW_SHIP);
  ds_wr16(static_cast<uint16_t>(p + OBJ_SHAPE), static_cast<uint16_t>(shape));
  put_lvec(static_cast<uint16_t>(p + OBJ_POS), pos);
  ds_wr8(static_cast<uint16_t>(p + OBJ_KIND), KIND_SHIP);
  ds_wr8(static_cast<uint16_t>(p + OBJ_TYPE), 1);  // a ship lives while its type is not 0
  ds_wr16(static_cast<uint16_t>(p + OBJ_FLIGHT), flight_);
  ds_wr16(static_cast<uint16_t>(p + OBJ_DMG_MODEL), no_damage_);
  ships_.push_back(p);
  return p;
}

// Each call plants new blocks from all that was added so far and points the world at them, so it
// can be called again after further adds.
void FrameGame::publish_lists() {
  std::vector<uint16_t> all = planes_;
  all.insert(all.end(), ships_.begin(), ships_.end());
  // Offsets are stored low byte first, and one extra zero word closes the list.
  std::vector<uint8_t> words(2 * (all.size() + 1), 0);
  for (size_t i = 0; i < all.size(); ++i) {
    words[2 * i] = static_cast<uint8_t>(all[i]);
    words[2 * i + 1] = static_cast<uint8_t>(all[i] >> 8);
  }
  const uint16_t objects = f().plant(words);
  const uint16_t movers = f().plant(words);
  // Both lists share one block: planes come first, so the plane count alone cuts the ships off.
  // With 34 planes and 6 ships the counts are 34 and 40. The movers get a block of their own, so a
  // change to one list leaves the other alone.
  ds_wr16(FXS_OBJECT_LIST, objects);
  ds_wr16(FXS_PLANE_LIST, objects);
  ds_wr16(FXS_OBJECT_COUNT, static_cast<uint16_t>(all.size()));
  ds_wr16(FXS_PLANE_COUNT, static_cast<uint16_t>(planes_.size()));
  ds_wr16(FXS_MOVERS, movers);
  ds_wr16(FXS_MOVER_COUNT, static_cast<uint16_t>(all.size()));
}

// With first 2 and three objects, entries 2, 3 and 4 are written and the count becomes 5. Entries
// below first are left as they were, so the caller must fill them if they are to be drawn. All
// keys are equal.
void FrameGame::set_depth_list(int16_t first, const std::vector<far_ptr>& objs) {
  const far_ptr block = ds_rd32(KV_DEPTH_BLOCK);
  for (size_t i = 0; i < objs.size(); ++i) {
    const auto at = static_cast<uint16_t>(far_off(block) + SCENE_ENTRY_SIZE * (first + static_cast<int>(i)));
    fp_wr32(far_seg(block), at, objs[i]);
    fp_wr32(far_seg(block), static_cast<uint16_t>(at + SENTRY_KEY), 1000);
  }
  ds_wr16(KV_SCENE_LAYERED, static_cast<uint16_t>(first));
  ds_wr16(KV_DEPTH_COUNT, static_cast<uint16_t>(first + static_cast<int>(objs.size())));
}

far_ptr FrameGame::far_block(uint16_t n) {
  const far_ptr p = dos_alloc(n, 0, DOS_ALLOC_ZERO);
  if (p == 0) throw std::runtime_error("FrameGame: no DOS memory");
  return p;
}

std::vector<far_ptr> FrameGame::effects() const {
  std::vector<far_ptr> out;
  const uint16_t h = ds_rd16(KV_FX_POOL);
  // The size check ends the walk one entry past the pool's capacity, so a chain that loops back on
  // itself gives a result that is too long instead of hanging the test.
  for (far_ptr e = pool_next(h, 0); e != 0 && out.size() <= FX_POOL_EFFECTS; e = pool_next(h, e)) out.push_back(e);
  return out;
}

FakeSecondPass::FakeSecondPass() {
  g_begins = g_ends = 0;
  enh_pass_hooks_set({fake_begin, fake_end, nullptr});
}
// Lowers the flag itself, because a pass that began may never have ended. The counts survive until
// the next FakeSecondPass is built.
FakeSecondPass::~FakeSecondPass() {
  enh_pass_hooks_set({});
  enh_pass = 0;
  g_snapshot.clear();
}
int FakeSecondPass::begins() { return g_begins; }
int FakeSecondPass::ends() { return g_ends; }

void draw_frame(uint16_t eye_pos, bool with_palfx) {
  fx_update_ref(eye_pos);
  if (overcast() == 0) shadows_spawn();
  gun_flashes();
  render_scene();
  if (with_palfx) palfx_frame();
}

namespace {
constexpr int BUSY_STATICS = 150, BUSY_PLANES = 34, BUSY_SHIPS = 6, BUSY_EFFECTS = 40;
constexpr uint16_t BUSY_HEAP_AT = 0xD000;
}  // namespace

SceneWorld busy_scene_world() {
  SceneWorld w;
  for (int i = 0; i < 4; ++i) w.shapes.push_back(scene_shape(static_cast<int16_t>(20 + 30 * i)));
  w.misc_types = {{0, 1}};
  // Fifteen columns and ten rows, 900 apart: number 37 is in column 7 of row 2, at (300, 2300).
  // The four ids take turns.
  for (int i = 0; i < BUSY_STATICS; ++i)
    w.statics.push_back({.id = static_cast<uint16_t>(i % 4), .pos = {(i % 15) * 900 - 6000, (i / 15) * 900 + 500, 0}});
  w.heap_at = BUSY_HEAP_AT;
  return w;
}

void add_busy_traffic(FrameGame& g) {
  // Rows of ten. Planes climb by 10 each from 600; ships come last and lie at height 0, so number
  // 34, the first ship, is at (-700, 5500, 0).
  for (int i = 0; i < BUSY_PLANES + BUSY_SHIPS; ++i) {
    const V3 pos = {(i % 10) * 700 - 3500, (i / 10) * 1500 + 1000, 600 + 10 * i};
    if (i < BUSY_PLANES)
      g.add_plane(pos, 0);
    else
      g.add_ship({pos[0], pos[1], 0}, 1);
  }
  g.publish_lists();
}

void spawn_busy_effects(FrameGame& g) {
  const uint16_t t = g.f().plant(std::vector<uint8_t>(FX_REC_SIZE, 0));
  ds_wr16(t, DT_EFFECT);
  ds_wr16(static_cast<uint16_t>(t + FX_SHAPE), 2);
  ds_wr16(static_cast<uint16_t>(t + FX_RANGE), 100);
  // One template record serves all the effects, with its position rewritten before each spawn.
  // They run in a diagonal line from (-4000, 3000) to (3800, 4950).
  for (int i = 0; i < BUSY_EFFECTS; ++i) {
    put_lvec(static_cast<uint16_t>(t + FX_POS), {i * 200 - 4000, 3000 + i * 50, 100});
    fx_spawn(t);
  }
}

}  // namespace kit
