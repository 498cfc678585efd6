/*
 * Builds a small game world from a SceneWorld and records what the scene code draws from it.
 * SceneGame writes the area's files through AreaGame, loads them, then plants a zeroed eye and a
 * render view and stores the view's offset where the scene code looks for it. DrawRecorder
 * replaces the drawer seam with functions that append to one shared list, so it has to be alive
 * before the drawing starts, and two cannot record side by side. The depth list reader and the
 * entry planter share one layout: eight bytes per entry, a far pointer and then a 32-bit key.
 */
#include "kit/kit_scene.h"

#include "kit/kit_maths.h"
#include "kit/kit_synth.h"
#include "world/area_file.h"
#include "world/draw_object_test.h"
#include "world/r3d_camera.h"
#include "world/render_view.h"
#include "world/scene.h"
#include "world/shape_access.h"
#include "world/shape_table.h"
#include "sim/misc_types.h"

namespace kit {

namespace {

inline constexpr uint16_t MOVER_BYTES = 64;
// Points at the live recorder's list and is null otherwise; the recording functions rely on a
// DrawRecorder having set it.
std::vector<DrawCall>* g_scene_calls = nullptr;

// Copies the instance's fields by value at the moment of the draw, so a caller that reuses the
// instance for its next object does not alter the calls already recorded.
DrawCall capture(uint16_t inst) {
  DrawCall c;
  c.shape = ds_rd16(static_cast<uint16_t>(inst + SINST_SHAPE));
  for (int a = 0; a < 3; ++a) {
    c.pos[static_cast<size_t>(a)] = static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(inst + SINST_POS + 4 * a)));
    c.angles[static_cast<size_t>(a)] = ds_rd16(static_cast<uint16_t>(inst + SINST_ANGLES + 2 * a));
  }
  c.state_ptr = ds_rd16(static_cast<uint16_t>(inst + SINST_STATE));
  // Without a state pointer the field keeps its -1, which tells "no state" apart from a state byte
  // of 0.
  if (c.state_ptr != 0) c.state = ds_rd8(c.state_ptr);
  c.near_n = get_near_n();
  // A shape the test left unloaded (a bare ordnance item) has no radius.
  if (shape_ptr(static_cast<int16_t>(c.shape)) != 0) c.radius = shape_radius(static_cast<int16_t>(c.shape));
  return c;
}
int16_t record_ts(uint16_t inst) {
  g_scene_calls->push_back(capture(inst));
  return 0;
}
void record_shadow(uint16_t inst, int16_t lod) {
  DrawCall c = capture(inst);
  c.shadow = true;
  c.lod = lod;
  g_scene_calls->push_back(c);
}

}  // namespace

ShapeDef scene_shape(int16_t radius, uint8_t cls, uint8_t layer) {
  ShapeDef s = simple_shape(radius, 0, cls);
  s.subclass = layer;
  return s;
}

namespace {
FlightSpec program_of(const SceneWorld& w) {
  FlightSpec p;
  p.heap_at = w.heap_at;
  return p;
}
}  // namespace

SceneGame::SceneGame(const SceneWorld& w) : g_(std::make_unique<AreaGame>(w.shapes, program_of(w))) {
  if (!w.macros.empty()) g_->macros(w.macros);
  ds_wr16(KV_MISSION_DAY, w.day);
  WorldFile file;
  unsigned fields = 0;
  // Field groups have ids from C000h up and are counted apart from the ordinary ones: five groups
  // with two of them fields give counts of 3 and 2.
  for (const WorldGroup& gr : w.groups) fields += gr.id >= 0xC000 ? 1 : 0;
  file.counts = world_counts(static_cast<unsigned>(w.statics.size()), static_cast<unsigned>(w.groups.size()) - fields,
                             fields);
  file.objects[0] = w.statics;
  file.groups = w.groups;
  g_->world("ISLA", file);
  g_->targets("ISLA", w.targets);
  g_->write("ISLA.DTL", detail_file(w.classes));

  // Misc types: 4 header bytes, then class word and shape per type.
  std::vector<uint8_t> chunk(4, 0);
  for (const auto& [cls, shape] : w.misc_types)
    for (uint16_t v : {cls, shape}) {
      // Words go in low byte first. With the 4 header bytes, type 1 has its class word at offset 8
      // and its shape at 10.
      chunk.push_back(static_cast<uint8_t>(v));
      chunk.push_back(static_cast<uint8_t>(v >> 8));
    }
  ds_wr32(KV_MISC_CHUNK, make_far(cur_dgroup, f().plant(chunk)));
  // The files written above and the misc chunk pointer must be in place before the load.
  g_->load("ISLA");

  eye_ = f().plant(std::vector<uint8_t>(SINST_SIZE, 0));
  view_ = f().plant(std::vector<uint8_t>(RENDER_VIEW_SIZE, 0));
  ds_wr16(static_cast<uint16_t>(view_ + VIEW_ZOOM_SHIFT), VIEW_DEFAULT_ZOOM);
  ds_wr16(static_cast<uint16_t>(view_ + VIEW_EYE), eye_);
  ds_wr16(static_cast<uint16_t>(view_ + VIEW_WIN_W), VIEW_DEFAULT_W);
  ds_wr16(static_cast<uint16_t>(view_ + VIEW_WIN_H), VIEW_DEFAULT_H);
  ds_wr16(KV_SORT_VIEW, view_);
  ds_wr16(KV_SCENE_VIEW, view_);
  // A table of zeros makes random draws repeatable until a test plants its own.
  plant_rng([](int) { return 0; });
}

SceneGame::~SceneGame() = default;

void SceneGame::eye_at(Lvec pos) const { put_lvec(static_cast<uint16_t>(eye_ + SINST_POS), {pos[0], pos[1], pos[2]}); }

far_ptr SceneGame::mover(uint16_t class_word, uint16_t shape, Lvec pos, uint16_t state) {
  // Bytes not written below stay zero, the angles at +16 among them, so a new mover is unrotated.
  const uint16_t o = f().plant(std::vector<uint8_t>(MOVER_BYTES, 0));
  ds_wr16(o, class_word);
  ds_wr16(static_cast<uint16_t>(o + 2), shape);
  put_lvec(static_cast<uint16_t>(o + 4), {pos[0], pos[1], pos[2]});
  ds_wr16(static_cast<uint16_t>(o + 22), state);
  return make_far(cur_dgroup, o);
}

void SceneGame::plant_rng(const std::function<uint16_t(int)>& f) {
  for (int i = 0; i < 256; ++i) lin_wr16(KV_RNG_TABLE_LIN + 2u * static_cast<uint32_t>(i), f(i));
}

std::vector<std::pair<far_ptr, int32_t>> depth_list(int from) {
  std::vector<std::pair<far_ptr, int32_t>> out;
  const uint32_t b = far_lin(ds_rd32(KV_DEPTH_BLOCK));
  // The count is taken as signed, so a negative count, or a start at or past the end, gives an
  // empty list.
  const auto n = static_cast<int16_t>(ds_rd16(KV_DEPTH_COUNT));
  for (int i = from; i < n; ++i)
    out.emplace_back(lin_rd32(b + 8u * static_cast<uint32_t>(i)),
                     static_cast<int32_t>(lin_rd32(b + 8u * static_cast<uint32_t>(i) + 4)));
  return out;
}

far_ptr plant_entries(SynthFlight& f, const std::vector<std::pair<far_ptr, int32_t>>& entries) {
  // The extra byte keeps the planted block from being empty when there are no entries.
  const uint16_t o = f.plant(std::vector<uint8_t>(8 * entries.size() + 1, 0));
  for (size_t i = 0; i < entries.size(); ++i) {
    ds_wr32(static_cast<uint16_t>(o + 8 * i), entries[i].first);
    ds_wr32(static_cast<uint16_t>(o + 8 * i + 4), static_cast<uint32_t>(entries[i].second));
  }
  return make_far(cur_dgroup, o);
}

DrawRecorder::DrawRecorder() {
  // The list is static and outlives the recorder, but the next recorder clears it, so copy calls
  // that must be kept.
  static std::vector<DrawCall> calls;
  calls.clear();
  g_scene_calls = &calls;
  scene_draw_fn = scene_draw_fns{record_ts, record_shadow};
}
DrawRecorder::~DrawRecorder() {
  // The drawers go back first, so the recording functions are out of the seam before their list
  // pointer becomes null.
  scene_draw_fns_reset();
  g_scene_calls = nullptr;
}
const std::vector<DrawCall>& DrawRecorder::calls() const { return *g_scene_calls; }
std::vector<uint16_t> DrawRecorder::shapes() const {
  std::vector<uint16_t> s;
  for (const DrawCall& c : *g_scene_calls) s.push_back(c.shape);
  return s;
}

}  // namespace kit
