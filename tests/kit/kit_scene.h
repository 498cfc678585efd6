// Kit for the scene assembly and the frame: a flight program with an area
// loaded through the real loaders (statics, dated groups, field groups,
// visibility classes, misc object types), an eye and its render_view,
// moving objects (planes, ships, effects) of known shapes in the data
// segment, a planted random table, readers of the depth list, and a
// recorder of the shape and shadow draws of draw_object.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/mem.h"
#include "kit/kit_area_files.h"

namespace kit {

// What a scene is made of. Statics go into object chunk 0 (a static is
// placed when its id >= 0: its shape), groups (ordinary 8000h + macro and
// field C000h + macro) into the group chunk; target groups date the
// ordinary groups at `day`; classes are the detail file's records; misc
// types are (class word, shape) per type, indexed by a group item's shape
// word.
struct SceneWorld {
  std::vector<ShapeDef> shapes = {};
  std::vector<MacroGroup> macros = {};
  std::vector<WorldObject> statics = {};
  std::vector<WorldGroup> groups = {};
  std::vector<TargetGroup> targets = {};
  uint16_t day = 150;
  std::vector<DetailRecord> classes = {};
  std::vector<std::pair<uint16_t, uint16_t>> misc_types = {};
  // The flight program's near heap break: a busy scene raises it to plant
  // more planes and ships below it.
  uint16_t heap_at = SYNTH_HEAP_AT;
};

// A shape of the given raw radius, class and layer (the shape header's
// subclass), with one polygon.
ShapeDef scene_shape(int16_t radius, uint8_t cls = 0, uint8_t layer = 0);

class SceneGame {
 public:
  explicit SceneGame(const SceneWorld& w);
  ~SceneGame();
  AreaGame& area() { return *g_; }
  SynthFlight& f() { return g_->f(); }
  // The eye instance and its render_view (zoom shift 7), also at 437Eh.
  uint16_t eye() const { return eye_; }
  uint16_t view() const { return view_; }
  void eye_at(Lvec pos) const;
  // A moving object in the data segment: class word, shape id, position,
  // angles at +16, state word +22, 64 bytes; returns its far pointer.
  far_ptr mover(uint16_t class_word, uint16_t shape, Lvec pos, uint16_t state = 0);
  // The random table at linear 3C0D0h: word i = f(i).
  static void plant_rng(const std::function<uint16_t(int)>& f);
  // The object-list entry i.
  far_ptr entry(uint16_t i) const { return g_->entry(i); }

  SceneGame(const SceneGame&) = delete;
  SceneGame& operator=(const SceneGame&) = delete;

 private:
  std::unique_ptr<AreaGame> g_;
  uint16_t eye_ = 0, view_ = 0;
};

// The depth list now: (object, key) of entries from..n-1 (n = 36D8h).
std::vector<std::pair<far_ptr, int32_t>> depth_list(int from = 0);
// A scene entry list planted in the data segment: (object, key) each;
// returns its far pointer.
far_ptr plant_entries(SynthFlight& f, const std::vector<std::pair<far_ptr, int32_t>>& entries);

// One shape or shadow draw of draw_object: the instance as drawn.
struct DrawCall {
  bool shadow = false;
  int16_t lod = 0;
  uint16_t shape = 0;
  Lvec pos{};
  std::array<uint16_t, 3> angles{};
  uint16_t state_ptr = 0;
  int state = -1;      // the byte the state pointer points at, -1 none
  int16_t near_n = 0;  // get_near_n() during the draw
  int16_t radius = 0;  // the shape's header radius during the draw (0: not loaded)
};
// Records every draw through the scene's drawer seam (draw_object,
// effect_draw) while it lives.
class DrawRecorder {
 public:
  DrawRecorder();
  ~DrawRecorder();
  const std::vector<DrawCall>& calls() const;
  std::vector<uint16_t> shapes() const;

  DrawRecorder(const DrawRecorder&) = delete;
  DrawRecorder& operator=(const DrawRecorder&) = delete;
};

}  // namespace kit
