// Kit for hit detection: box lists and orientation blocks in the data
// segment, a hand-built world of planes and ships in the object list (with
// the player, sides, orientation and boxes), ordnance items, and a planted
// near list of ground objects.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/mem.h"
#include "kit/kit_maths.h"
#include "kit/kit_synth.h"

namespace kit {

struct HitBox {
  std::array<int16_t, 3> min{}, max{};
};
// A box list: count byte (the boxes' number unless count is set), shift,
// bounding radius, the boxes.
struct BoxList {
  int8_t shift = 0;
  uint32_t radius = 0;
  std::vector<HitBox> boxes;
  int count = -1000;  // the count byte when not -1000
};
// The 8-byte header and its boxes in the data segment; the header.
uint16_t plant_box_list(SynthFlight& f, const BoxList& l);
// The list as its file holds it (a type's box-list file): the count byte,
// the shift, the radius (u32), then the boxes' twelve bytes each.
std::string box_list_bytes(const BoxList& l);
// An orientation block (matrices stale) over planted angles (pitch, roll,
// heading); the block.
uint16_t plant_orient(SynthFlight& f, std::array<uint16_t, 3> angles = {});
uint16_t plant_lvec(SynthFlight& f, V3 v);

struct HitObject {
  V3 pos{};
  std::array<uint16_t, 3> angles{};
  uint8_t side = 0;
  uint16_t boxes = 0;  // a planted box list, 0 none
  bool alive = true;
};
// The object list (planes, then ships), its counts, the ship list and the
// player's plane (index into planes, -1 none). Planes and ships are zeroed
// common headers (world_object, what hit detection reads) with their
// orientation blocks; a live ship has type 1, a dead plane the out bit of
// +26.
class HitWorld {
 public:
  HitWorld(SynthFlight& f, const std::vector<HitObject>& planes, const std::vector<HitObject>& ships = {},
           int player = -1);
  uint16_t plane(size_t i) const { return objs_.at(i); }
  uint16_t ship(size_t i) const { return objs_.at(planes_ + i); }

 private:
  std::vector<uint16_t> objs_;
  size_t planes_ = 0;
};

// A 50-byte ordnance item in the data segment at pos, fired by owner.
far_ptr plant_item(SynthFlight& f, V3 pos, uint16_t owner);

// A ground object in the data segment (as a far pointer): its type word
// (shape id in the low 13 bits, bit 15 damageable), position and heading,
// owned by a planted block whose state byte `index` starts at state.
struct GroundTarget {
  far_ptr obj = 0, block = 0;
  int16_t index = 0;
  far_ptr state() const;  // the far address of its state byte
};
GroundTarget plant_ground_target(SynthFlight& f, uint16_t type, V3 pos, int16_t index = 0, uint16_t heading = 0,
                                 uint8_t state = 0);

// The near list: an arena block of far pointers to the given ground
// objects (its word at 18B0h), count 18BAh, plain entries 5838h.
void plant_near_list(SynthFlight& f, const std::vector<far_ptr>& objects, int16_t plain);

}  // namespace kit
