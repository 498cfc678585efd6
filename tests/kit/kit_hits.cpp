/*
 * Builds the input of hit detection by hand in the data segment: box lists, orientation blocks,
 * planes and ships, ordnance items and ground objects. The helpers plant a zeroed record, fill its
 * fields by offset and return its near offset or far pointer, which a later record or a global
 * word then refers to. Referenced data is therefore planted first; a box list, for example, must
 * exist before the HitObject that names it goes into a HitWorld. HitWorld and plant_near_list also
 * set global words, so a later one replaces the lists of an earlier one.
 */
#include "kit/kit_hits.h"
#include "kit/kit_bytes.h"

#include "core/layout.h"
#include "sim/hit_boxes.h"
#include "sim/impact_effects.h"
#include "sim/near_grid.h"
#include "sim/object_rec.h"
#include "sim/ordnance.h"
#include "world/orient.h"

namespace kit {

namespace {

// The boxes' bytes: minimum x, y, z then maximum x, y, z, little-endian.
std::vector<uint8_t> hits_box_bytes(const BoxList& l) {
  std::vector<uint8_t> boxes;
  for (const HitBox& b : l.boxes)
    for (const auto& v : {b.min, b.max})
      for (int16_t c : v) {
        // Low byte first in two's complement: -2 becomes FE FF.
        boxes.push_back(static_cast<uint8_t>(c));
        boxes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(c) >> 8));
      }
  return boxes;
}

uint8_t hits_count_byte(const BoxList& l) {
  // -1000 lies outside the range of a byte, so it can mean "not set" while a test can still force
  // any byte value, including one that disagrees with the boxes.
  return static_cast<uint8_t>(l.count == -1000 ? static_cast<int>(l.boxes.size()) : l.count);
}

}  // namespace

// The boxes follow the six header bytes directly, so a list with one box takes 18 bytes. The
// planted form differs: its header holds an offset to the boxes instead.
std::string box_list_bytes(const BoxList& l) {
  std::string b;
  b += static_cast<char>(hits_count_byte(l));
  b += static_cast<char>(l.shift);
  for (int i = 0; i < 4; ++i) b += static_cast<char>((l.radius >> (8 * i)) & 0xFF);
  for (const uint8_t x : hits_box_bytes(l)) b += static_cast<char>(x);
  return b;
}

uint16_t plant_box_list(SynthFlight& f, const BoxList& l) {
  const std::vector<uint8_t> boxes = hits_box_bytes(l);
  // The boxes go in before the header because the header stores their offset. An empty list gets
  // two zero bytes, so that there is still a planted place to point to.
  const uint16_t at_boxes = boxes.empty() ? f.plant({0, 0}) : f.plant(boxes);
  const uint16_t h = f.plant(std::vector<uint8_t>(BOXL_SIZE, 0));
  ds_wr8(near_at(h, BOXL_COUNT), hits_count_byte(l));
  ds_wr8(near_at(h, BOXL_SHIFT), static_cast<uint8_t>(l.shift));
  ds_wr32(near_at(h, BOXL_RADIUS), l.radius);
  ds_wr16(near_at(h, BOXL_BOXES), at_boxes);
  return h;
}

uint16_t plant_orient(SynthFlight& f, std::array<uint16_t, 3> angles) {
  const uint16_t a = f.plant(std::vector<uint8_t>(6, 0));
  // The angles are filled in before obj_set_angles receives their offset.
  put_angles(a, angles[0], angles[1], angles[2]);
  const uint16_t block = f.plant(std::vector<uint8_t>(ORIENT_SIZE, 0));
  obj_set_angles(block, a);
  return block;
}

uint16_t plant_lvec(SynthFlight& f, V3 v) {
  const uint16_t o = f.plant(std::vector<uint8_t>(12, 0));
  put_lvec(o, v);
  return o;
}

HitWorld::HitWorld(SynthFlight& f, const std::vector<HitObject>& planes, const std::vector<HitObject>& ships,
                   int player)
    : planes_(planes.size()) {
  // Plants one object and appends its offset to objs_. Planes must all be made before the first
  // ship, because ship(i) looks up entry planes_ + i.
  auto make = [&](const HitObject& h, bool ship) {
    const uint16_t o = f.plant(std::vector<uint8_t>(OBJ_SIZE, 0));
    ds_wr8(near_at(o, OBJ_KIND), ship ? KIND_SHIP : KIND_PLANE);
    ds_wr8(near_at(o, OBJ_TYPE), ship && h.alive ? 1 : 0);
    if (!ship && !h.alive) ds_wr8(near_at(o, OBJ_FLAGS26), OBJ26_OUT);
    put_lvec(near_at(o, OBJ_POS), h.pos);
    put_angles(near_at(o, OBJ_ANGLES), h.angles[0], h.angles[1], h.angles[2]);
    const uint16_t block = f.plant(std::vector<uint8_t>(ORIENT_SIZE, 0));
    // The block is given the angles inside the object itself, not a separate copy as in
    // plant_orient.
    obj_set_angles(block, near_at(o, OBJ_ANGLES));
    ds_wr16(near_at(o, OBJ_ORIENT), block);
    ds_wr16(near_at(o, OBJ_HITBOX), h.boxes);
    ds_wr8(near_at(o, OBJ_SIDE), h.side);
    objs_.push_back(o);
  };
  for (const HitObject& h : planes) make(h, false);
  for (const HitObject& h : ships) make(h, true);
  // One spare zero word follows the entries, so the block is never empty: two objects take 6
  // bytes, none takes 2.
  const uint16_t list = f.plant(std::vector<uint8_t>(2 * objs_.size() + 2, 0));
  for (size_t i = 0; i < objs_.size(); ++i) ds_wr16(near_at(list, 2 * i), objs_[i]);
  ds_wr16(KV_OBJECT_LIST, list);
  ds_wr16(KV_PLANE_COUNT, static_cast<uint16_t>(planes.size()));
  ds_wr16(KV_SHIP_COUNT, static_cast<uint16_t>(ships.size()));
  ds_wr16(KV_OBJECT_COUNT, static_cast<uint16_t>(objs_.size()));
  // The ship list is the tail of the same array; with 3 planes it starts 6 bytes in.
  ds_wr16(layout_var(G_ship_list), near_at(list, 2 * planes.size()));
  // at() throws std::out_of_range when player is beyond the object list.
  ds_wr16(KV_PLAYER_PLANE, player >= 0 ? objs_.at(static_cast<size_t>(player)) : 0);
}

far_ptr plant_item(SynthFlight& f, V3 pos, uint16_t owner) {
  const uint16_t o = f.plant(std::vector<uint8_t>(ORD_SIZE, 0));
  put_lvec(near_at(o, ORD_POS), pos);
  ds_wr16(near_at(o, ORD_OWNER), owner);
  return make_far(cur_dgroup, o);
}

far_ptr GroundTarget::state() const { return block + GBLOCK_STATES + static_cast<uint32_t>(index); }

GroundTarget plant_ground_target(SynthFlight& f, uint16_t type, V3 pos, int16_t index, uint16_t heading,
                                 uint8_t state) {
  GroundTarget t;
  t.index = index;
  // Sized to end exactly at the chosen state byte: index 3 needs GBLOCK_STATES + 4 bytes. The
  // index must not be negative.
  const uint16_t block = f.plant(std::vector<uint8_t>(GBLOCK_STATES + static_cast<size_t>(index) + 1, 0));
  ds_wr8(near_at(block, GBLOCK_STATES + static_cast<size_t>(index)), state);
  t.block = make_far(cur_dgroup, block);
  const uint16_t o = f.plant(std::vector<uint8_t>(GOBJ_INDEX + 2, 0));
  ds_wr16(near_at(o, GOBJ_TYPE), type);
  put_lvec(near_at(o, GOBJ_POS), pos);
  ds_wr16(near_at(o, OBJ_HEADING), heading);
  ds_wr32(near_at(o, GOBJ_BLOCK), t.block);
  ds_wr16(near_at(o, GOBJ_INDEX), static_cast<uint16_t>(index));
  t.obj = make_far(cur_dgroup, o);
  return t;
}

// The list has one spare zero entry at its end that the count leaves out. plain is stored as
// given, without a check against the number of objects.
void plant_near_list(SynthFlight& f, const std::vector<far_ptr>& objects, int16_t plain) {
  const uint16_t list = f.plant(std::vector<uint8_t>(4 * objects.size() + 4, 0));
  for (size_t i = 0; i < objects.size(); ++i) ds_wr32(near_at(list, 4 * i), objects[i]);
  ds_wr16(KV_NEAR_LIST, list);
  ds_wr16(KV_NEAR_COUNT, static_cast<uint16_t>(objects.size()));
  ds_wr16(KV_NEAR_PLAIN, static_cast<uint16_t>(plain));
}

}  // namespace kit
