/*
 * Builds a small world in the program's memory for the view code to work on. The ViewWorld
 * constructor installs shapes, frame times, the main view, a view record and the view tables.
 * Objects are then added one by one, and lists() must follow the last add, because it publishes
 * the object and plane lists as they stand at that moment. The kit keeps only offsets; the records
 * themselves live in the data segment, where the program can change them.
 */
#include "kit/kit_views.h"

#include "core/mem.h"
#include "flight/flight_camera.h"
#include "flight/frame_time.h"
#include "flight/input_records.h"
#include "flight/views.h"
#include "kit/kit_shape_table.h"
#include "kit/kit_shape_table_file.h"
#include "sim/object_rec.h"
#include "world/flight_services.h"
#include "world/render_view.h"

namespace kit {

namespace {

// Keeps the low 16 bits, so negative values are stored in two's complement.
void kv_put16(uint16_t off, int32_t v) { ds_wr16(off, static_cast<uint16_t>(v)); }
uint16_t kv_at(uint16_t base, uint32_t n) { return static_cast<uint16_t>(base + n); }

void kv_preset(uint16_t at, const OrbitPreset& p) {
  for (uint16_t k = 0; k < 4; ++k) {
    kv_put16(kv_at(at, OPRE_SPEED + 2u * k), p.speed[k]);
    ds_wr16(kv_at(at, OPRE_SHIFT + 2u * k), p.shift[k]);
  }
  kv_put16(kv_at(at, OPRE_PITCH), p.pitch);
  kv_put16(kv_at(at, OPRE_ROLL), p.roll);
  kv_put16(kv_at(at, OPRE_HEADING), p.heading);
  kv_put16(kv_at(at, OPRE_DIST), p.dist);
}

}  // namespace

void plant_view_tables(const ViewTables& t) {
  for (uint16_t r = 0; r < 2; ++r) {
    for (uint16_t k = 0; k < 7; ++k) ds_wr8(kv_at(VW_CMD_VIEWS, 7u * r + k), static_cast<uint8_t>(t.cmd_views[r][k]));
    for (uint16_t k = 0; k < 9; ++k) ds_wr8(kv_at(VW_LOOK_TABLE, 9u * r + k), static_cast<uint8_t>(t.look[r][k]));
  }
  // The tables are indexed by view number, the model's arrays from 0: view 1 takes head[0] and
  // goes 4 bytes past the base. Entry 0 is left untouched.
  for (uint16_t v = 1; v <= 5; ++v) {
    kv_put16(kv_at(VW_HEAD_PITCH, 4u * v), t.head[v - 1][0]);
    kv_put16(kv_at(VW_HEAD_HEADING, 4u * v), t.head[v - 1][1]);
  }
  // Views 6 to 11 take orbit[0] to orbit[5], so the first preset written lies 6 x OPRE_BYTES past
  // the base.
  for (uint16_t v = 6; v <= 11; ++v) kv_preset(kv_at(VW_ORBIT_PRESETS, OPRE_BYTES * v), t.orbit[v - 6u]);
  kv_preset(VW_EVENT_PRESET_FIRST, t.event_first);
  kv_preset(VW_EVENT_PRESET, t.event_after);
}

ViewWorld::ViewWorld(SynthFlight& flight) : f(flight) {
  // An object's shape number picks from these three, with radius 0, 400 and 500.
  install_tables({shape_table({simple_shape(0), simple_shape(400), simple_shape(500, 1)})});
  ds_wr16(KV_DT, 256);
  ds_wr16(KV_DT_REAL, 256);
  main_view = f.plant(std::vector<uint8_t>(RENDER_VIEW_SIZE, 0));
  ds_wr16(kv_at(main_view, VIEW_EYE), KV_CAMERA_REC);
  ds_wr16(KV_MAIN_VIEW, main_view);
  rec_ = f.plant(std::vector<uint8_t>(VIEW_REC_BYTES, 0));
  std::vector<uint8_t> base(12, 0);
  // The pointer must be set before the loop below, which reads it back to find where the three
  // 32-bit components go.
  ds_wr16(VW_BASE_VEC_PTR, f.plant(base));
  plant_view_tables();
  const ViewTables t;
  for (uint16_t k = 0; k < 3; ++k) ds_wr32(kv_at(ds_rd16(VW_BASE_VEC_PTR), 4u * k), static_cast<uint32_t>(t.base[k]));
}

// An object is three zeroed blocks, the object, its flight record and its orbit record, joined by
// near offsets stored in the object.
uint16_t ViewWorld::add(const ViewObjectSpec& s) {
  const uint16_t obj = f.plant(std::vector<uint8_t>(PLANE_SIZE, 0));
  const uint16_t flight = f.plant(std::vector<uint8_t>(FLT_SIZE, 0));
  const uint16_t orbit = f.plant(std::vector<uint8_t>(VIEW_SIZE, 0));
  ds_wr16(kv_at(obj, OBJ_CLASS), s.kind == KIND_SHIP ? DRAW_SHIP : DRAW_PLANE);
  kv_put16(kv_at(obj, OBJ_SHAPE), s.shape);
  for (uint16_t k = 0; k < 3; ++k) {
    ds_wr32(kv_at(obj, OBJ_POS + 4u * k), static_cast<uint32_t>(s.pos[k]));
    kv_put16(kv_at(obj, OBJ_ANGLES + 2u * k), s.angles[k]);
  }
  ds_wr8(kv_at(obj, OBJ_KIND), s.kind);
  ds_wr8(kv_at(obj, OBJ_TYPE), s.type);
  if (s.kind == KIND_PLANE) ds_wr8(kv_at(obj, PLANE_PILOT), s.pilot);
  // A ship is marked out by type 0, a plane by a flag bit. This has to come after the type is
  // written above, or s.type would undo it for a ship.
  if (s.out) ds_wr8(kv_at(obj, s.kind == KIND_SHIP ? OBJ_TYPE : OBJ_FLAGS26), s.kind == KIND_SHIP ? 0 : OBJ26_OUT);
  ds_wr16(kv_at(obj, OBJ_VIEW), orbit);
  ds_wr16(kv_at(obj, OBJ_FLIGHT), flight);
  if (s.held) ds_wr8(kv_at(flight, FLT_FLAGS59), FLT59_HELD);
  // The first object added becomes the player's plane, whatever its kind.
  if (objects.empty()) ds_wr16(KV_PLAYER_PLANE, obj);
  objects.push_back(obj);
  return obj;
}

// Entries are near offsets, low byte first. One ship and two planes give counts 3 and 2, the plane
// list being 4 bytes long. Calling it again plants new lists and repoints the program to them.
void ViewWorld::lists() {
  std::vector<uint8_t> all, planes;
  for (const uint16_t o : objects) {
    all.push_back(static_cast<uint8_t>(o));
    all.push_back(static_cast<uint8_t>(o >> 8));
    if (ds_rd8(kv_at(o, OBJ_KIND)) == KIND_PLANE) {
      planes.push_back(static_cast<uint8_t>(o));
      planes.push_back(static_cast<uint8_t>(o >> 8));
    }
  }
  ds_wr16(KV_OBJECT_LIST, f.plant(all));
  ds_wr16(KV_OBJECT_COUNT, static_cast<uint16_t>(objects.size()));
  ds_wr16(KV_PLANE_LIST, f.plant(planes));
  ds_wr16(KV_PLANE_COUNT, static_cast<uint16_t>(planes.size() / 2));
  ds_wr16(KV_OBJ_3B01, 0xFFFF);
}

void ViewWorld::set_rec(int16_t cmd, int16_t mode, int16_t x, int16_t y) const {
  kv_put16(kv_at(rec_, VIEW_CMD), cmd);
  kv_put16(kv_at(rec_, VIEW_LOOK_MODE), mode);
  kv_put16(kv_at(rec_, VIEW_LOOK_X), x);
  kv_put16(kv_at(rec_, VIEW_LOOK_Y), y);
}

// A free-standing record with just a position and heading. It is not put into objects, so lists()
// leaves it out.
far_ptr ViewWorld::item(int32_t x, int32_t y, int32_t alt, int16_t heading) {
  const uint16_t at = f.plant(std::vector<uint8_t>(40, 0));
  ds_wr32(kv_at(at, OBJ_X), static_cast<uint32_t>(x));
  ds_wr32(kv_at(at, OBJ_Y), static_cast<uint32_t>(y));
  ds_wr32(kv_at(at, OBJ_ALT), static_cast<uint32_t>(alt));
  kv_put16(kv_at(at, OBJ_HEADING), heading);
  return make_far(cur_dgroup, at);
}

uint16_t ViewWorld::orbit_rec(uint16_t obj) const { return ds_rd16(kv_at(obj, OBJ_VIEW)); }

}  // namespace kit
