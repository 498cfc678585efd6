// The ship kit: type records, orientation blocks and the ship descriptors.
#include "kit/kit_ships.h"

#include "kit/kit_bytes.h"

#include <stdexcept>
#include <vector>

#include "core/codeptr.h"
#include "kit/kit_brains.h"

namespace kit {

namespace {

// Offsets as the records' definitions give them (not the system's constants).
constexpr uint16_t SHIP_RECS_AT = 0x55D0, REC_BYTES = 154, TURN = 72, CRUISE = 74, ACCEL = 76;
// The orientation block hangs off the ship by a near pointer at +32, while the angles lie in the
// ship itself from +16; the heading at +20 is inside them.
constexpr uint16_t POS = 4, ANGLES = 16, HEADING = 20, KS_ORIENT = 32, SPEED = 116;
constexpr uint16_t ORIENT_FLAGS = 38, ORIENT_ANGLES = 40;
constexpr uint8_t MAX_SHIP_SLOTS = 16;
// The descriptors start 20 bytes apart and the list starts 20 bytes after the last one, so a
// longer descriptor would run into its neighbour.
constexpr uint16_t STATION = 0x065A, ROUTE = 0x066E, STOP = 0x0682, LIST = 0x0696;
constexpr uint32_t STATION_FN = 0x5410'01E7, ROUTE_FN = 0x5410'018C, STOP_FN = 0x5410'016E;


}  // namespace

// Sixteen zeroed near pointers are planted and 55D0h is pointed at them, so a second ShipTypes on
// the same flight takes the place of the first one's table.
ShipTypes::ShipTypes(SynthFlight& f) : f_(f) {
  table_ = f.plant(std::vector<uint8_t>(2 * MAX_SHIP_SLOTS, 0));
  ds_wr16(SHIP_RECS_AT, table_);
}

// Slots are handed out in call order: the third call gets slot 2, whose pointer lies at +4 of the
// table. Setting a type again uses up another slot, and a seventeenth call throws.
uint16_t ShipTypes::set(uint8_t type, const ShipTypeSpec& s) {
  if (next_ >= MAX_SHIP_SLOTS) throw std::out_of_range("ShipTypes: no slot left");
  const uint8_t slot = next_++;
  const uint16_t rec = f_.plant(std::vector<uint8_t>(REC_BYTES, 0));
  ds_wr16(near_at(rec, TURN), static_cast<uint16_t>(s.turn_rate));
  ds_wr16(near_at(rec, CRUISE), static_cast<uint16_t>(s.cruise));
  ds_wr16(near_at(rec, ACCEL), static_cast<uint16_t>(s.accel));
  ds_wr16(near_at(table_, 2u * slot), rec);
  f_.set_ship_type(type, 0, slot);
  return rec;
}

void ship_orient(uint16_t ship) {
  const uint16_t block = ds_rd16(near_at(ship, KS_ORIENT));
  // The block gets the address of the angles, not a copy, so later changes to the ship's heading
  // are seen through it.
  ds_wr16(near_at(block, ORIENT_ANGLES), near_at(ship, ANGLES));
  ds_wr8(near_at(block, ORIENT_FLAGS), 0);
}

void ship_put(uint16_t ship, int32_t x, int32_t y, int16_t heading, int32_t speed) {
  ds_wr32(near_at(ship, POS), static_cast<uint32_t>(x));
  ds_wr32(near_at(ship, POS + 4), static_cast<uint32_t>(y));
  ds_wr16(near_at(ship, HEADING), static_cast<uint16_t>(heading));
  ds_wr32(near_at(ship, SPEED), static_cast<uint32_t>(speed));
  ship_orient(ship);
}

void plant_ship_states(ShipSlot slot, int32_t period, uint16_t scratch, uint16_t flags) {
  // The routine goes into the one chosen handler; the other two keep StateSpec's defaults.
  auto state_for = [&](uint32_t fn) {
    const far_ptr p = codeptr_far(fn);
    StateSpec s{.period = period, .scratch = scratch, .flags = flags};
    (slot == ShipSlot::steer ? s.steer : slot == ShipSlot::act ? s.act : s.think) = p;
    return s;
  };
  plant_state(STATION, state_for(STATION_FN));
  plant_state(ROUTE, state_for(ROUTE_FN));
  plant_state(STOP, state_for(STOP_FN));
  const uint16_t list[] = {STATION, ROUTE, STOP};
  for (uint16_t i = 0; i < 3; ++i) ds_wr16(near_at(LIST, 2u * i), list[i]);
}

}  // namespace kit
