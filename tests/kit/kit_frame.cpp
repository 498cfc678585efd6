// The frame kit.
#include "kit/kit_frame.h"

#include <cstring>
#include <stdexcept>

#include "dos/far_heap.h"
#include "enhanced/enh_pass_hooks.h"
#include "enhanced/enh_render_hooks.h"
#include "sim/misc_types.h"
#include "sim/object_rec.h"
#include "world/area_file.h"
#include "world/elem_pool.h"
#include "world/frame_links.h"
#include "world/fx_pool.h"
#include "world/palfx.h"
#include "world/render_scene.h"
#include "world/scene.h"
#include "world/scene_effects.h"

namespace kit {

namespace {

int16_t g_view_number = 0;
int16_t g_fullscreen = 0;
uint16_t g_outside_target = 0;
int g_limit_calls = 0;

void fake_limit_window(uint16_t) { ++g_limit_calls; }
int16_t fake_fullscreen() { return g_fullscreen; }
int16_t fake_view_get() { return g_view_number; }
uint16_t fake_outside_target() { return g_outside_target; }

constexpr uint16_t PLANE_BYTES = 264;
constexpr uint16_t SHIP_BYTES = 200;
constexpr uint16_t FLIGHT_BYTES = 86;

uint16_t plant_zero(SynthFlight& f, size_t n) { return f.plant(std::vector<uint8_t>(n, 0)); }

std::vector<uint8_t> g_snapshot;
int g_begins = 0, g_ends = 0;

int16_t fake_begin() {
  ++g_begins;
  g_snapshot.assign(mem, mem + MEM_SIZE);
  enh_pass = 1;
  return 1;
}
void fake_end() {
  ++g_ends;
  std::memcpy(mem, g_snapshot.data(), MEM_SIZE);
  enh_pass = 0;
}

}  // namespace

FrameGame::FrameGame() {
  sky_ = std::make_unique<SkyGame>();
  g_view_number = 0;
  g_fullscreen = 0;
  g_outside_target = 0;
  g_limit_calls = 0;
  frame_shell = {fake_limit_window, fake_fullscreen, fake_view_get, fake_outside_target};
  SynthFlight& fl = f();
  eye_ = plant_zero(fl, 22);
  view_ = plant_zero(fl, 22);
  ds_wr16(static_cast<uint16_t>(view_ + 0), 7);
  ds_wr16(static_cast<uint16_t>(view_ + 2), eye_);
  ds_wr16(static_cast<uint16_t>(view_ + 14), 320);
  ds_wr16(static_cast<uint16_t>(view_ + 16), 200);
  ds_wr16(KV_VIEW, view_);
  flight_ = plant_zero(fl, FLIGHT_BYTES);
  // The misc-type chunk: room for 32 types.
  const far_ptr chunk = far_block(MISC_CHUNK_TYPES + 32 * MISC_CHUNK_ENTRY);
  ds_wr32(KV_MISC_CHUNK, chunk);
  // The depth list block.
  ds_wr32(KV_DEPTH_BLOCK, far_block(250 * SCENE_ENTRY_SIZE));
  ds_wr16(KV_DEPTH_COUNT, 0);
  ds_wr16(KV_SCENE_LAYERED, 0);
  // Colour table of the dots: old colour c becomes 200 + c % 50.
  for (uint16_t c = 0; c < DOTS_TABLE_BYTES; ++c)
    ds_wr8(static_cast<uint16_t>(FXS_DOT_COLOURS + c), static_cast<uint8_t>(200 + c % 50));
  ds_wr16(FXS_EFFECT_BASE, 0);
  publish_lists();
  fx_pool_create();
  if (ds_rd16(KV_FX_POOL) == 0) throw std::runtime_error("FrameGame: no effect pool");
}

FrameGame::~FrameGame() {
  fx_pool_free();
  frame_shell = {};
  enh_pass = 0;
}

void FrameGame::set_view_number(int16_t v) { g_view_number = v; }
void FrameGame::set_fullscreen(int16_t on) { g_fullscreen = on; }
void FrameGame::set_outside_target(uint16_t obj) { g_outside_target = obj; }
int FrameGame::limit_window_calls() { return g_limit_calls; }

void FrameGame::set_eye(V3 pos) { put_lvec(static_cast<uint16_t>(eye_ + 2), pos); }

void FrameGame::set_eye_angles(int16_t pitch, int16_t roll, int16_t heading) {
  ds_wr16(static_cast<uint16_t>(eye_ + 14), static_cast<uint16_t>(pitch));
  ds_wr16(static_cast<uint16_t>(eye_ + 16), static_cast<uint16_t>(roll));
  ds_wr16(static_cast<uint16_t>(eye_ + 18), static_cast<uint16_t>(heading));
}

uint16_t FrameGame::add_plane(V3 pos, int16_t shape) {
  const uint16_t p = plant_zero(f(), PLANE_BYTES);
  ds_wr16(p, OBJ_CLASS_CREATED | DRAW_PLANE);
  ds_wr16(static_cast<uint16_t>(p + OBJ_SHAPE), static_cast<uint16_t>(shape));
  put_lvec(static_cast<uint16_t>(p + OBJ_POS), pos);
  ds_wr8(static_cast<uint16_t>(p + OBJ_KIND), KIND_PLANE);
  ds_wr16(static_cast<uint16_t>(p + OBJ_FLIGHT), flight_);
  planes_.push_back(p);
  return p;
}

uint16_t FrameGame::add_ship(V3 pos, int16_t shape) {
  const uint16_t p = plant_zero(f(), SHIP_BYTES);
  ds_wr16(p, OBJ_CLASS_CREATED | DRAW_SHIP);
  ds_wr16(static_cast<uint16_t>(p + OBJ_SHAPE), static_cast<uint16_t>(shape));
  put_lvec(static_cast<uint16_t>(p + OBJ_POS), pos);
  ds_wr8(static_cast<uint16_t>(p + OBJ_KIND), KIND_SHIP);
  ds_wr8(static_cast<uint16_t>(p + OBJ_TYPE), 1);  // a ship lives while its type is not 0
  ds_wr16(static_cast<uint16_t>(p + OBJ_FLIGHT), flight_);
  ships_.push_back(p);
  return p;
}

void FrameGame::publish_lists() {
  std::vector<uint16_t> all = planes_;
  all.insert(all.end(), ships_.begin(), ships_.end());
  std::vector<uint8_t> words(2 * (all.size() + 1), 0);
  for (size_t i = 0; i < all.size(); ++i) {
    words[2 * i] = static_cast<uint8_t>(all[i]);
    words[2 * i + 1] = static_cast<uint8_t>(all[i] >> 8);
  }
  const uint16_t objects = f().plant(words);
  const uint16_t movers = f().plant(words);
  ds_wr16(FXS_OBJECT_LIST, objects);
  ds_wr16(FXS_PLANE_LIST, objects);
  ds_wr16(FXS_OBJECT_COUNT, static_cast<uint16_t>(all.size()));
  ds_wr16(FXS_PLANE_COUNT, static_cast<uint16_t>(planes_.size()));
  ds_wr16(FXS_MOVERS, movers);
  ds_wr16(FXS_MOVER_COUNT, static_cast<uint16_t>(all.size()));
}

void FrameGame::set_misc_type(int16_t t, uint16_t cls, uint16_t shape) {
  const far_ptr c = ds_rd32(KV_MISC_CHUNK);
  const auto at = static_cast<uint16_t>(far_off(c) + MISC_CHUNK_TYPES + MISC_CHUNK_ENTRY * t);
  fp_wr16(far_seg(c), static_cast<uint16_t>(at + MISC_CHUNK_CLASS), cls);
  fp_wr16(far_seg(c), static_cast<uint16_t>(at + MISC_CHUNK_SHAPE), shape);
}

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
  for (far_ptr e = pool_next(h, 0); e != 0 && out.size() <= FX_POOL_EFFECTS; e = pool_next(h, e)) out.push_back(e);
  return out;
}

FakeSecondPass::FakeSecondPass() {
  g_begins = g_ends = 0;
  enh_pass_hooks_set({fake_begin, fake_end, nullptr});
}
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

}  // namespace kit
