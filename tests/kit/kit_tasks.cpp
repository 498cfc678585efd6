/*
 * Prepares the state descriptors, bases, side lists and plane fields that the flight states work
 * from. The descriptors go to fixed addresses, while bases, lists and flight-model data are
 * planted wherever the flight has room and then hooked up by pointer. The planes and flights
 * passed in must already be built, because their side bytes and orientation pointers are read
 * here.
 */
#include "kit/kit_tasks.h"

#include "kit/kit_bytes.h"

#include "core/mem.h"
#include "kit/kit_fmd.h"
#include "sim/goal_state.h"
#include "world/orient.h"

namespace kit {

namespace {

// Descriptors are 20 bytes apart, so the fifteenth sits at 03B8h + 14 * 20 = 04D0h and ends
// exactly where the list at 04E4h begins.
constexpr uint16_t FIRST_STATE = 0x03B8, STATE_LIST = 0x04E4, WRECK = 0x1384;
constexpr int STATES = 15;
constexpr uint16_t TK_F_BASE_KIND = 3, TK_F_BASE = 4, TK_SIDE = 38, TK_ORIENT = 32, TK_ANGLES = 16, TK_TYPE = 25, TK_PILOT = 187, TK_FMD = 102;


}  // namespace

void plant_flight_states() {
  for (int i = 0; i < STATES; ++i) {
    const auto d = static_cast<uint16_t>(FIRST_STATE + 20 * i);
    plant_state(d, {.period = 256, .scratch = 20});
    ds_wr16(near_at(STATE_LIST, 2u * static_cast<uint32_t>(i)), d);
  }
  plant_state(WRECK, {.scratch = 12});
}

uint16_t set_home(SynthFlight& f, uint16_t flight, int32_t x, int32_t y, int32_t alt) {
  const uint16_t base = f.plant(std::vector<uint8_t>(40, 0));
  ds_wr32(near_at(base, 4), static_cast<uint32_t>(x));
  ds_wr32(near_at(base, 8), static_cast<uint32_t>(y));
  ds_wr32(near_at(base, 12), static_cast<uint32_t>(alt));
  ds_wr8(near_at(flight, TK_F_BASE_KIND), 1);
  ds_wr16(near_at(flight, TK_F_BASE), base);
  return base;
}

// A side byte of 0 goes to side 0 and any other value to side 1, in the order given. A side
// without planes gets a null pointer and count 0.
void plant_side_lists(SynthFlight& f, const std::vector<uint16_t>& planes) {
  std::vector<uint8_t> side0, side1;
  for (uint16_t p : planes) {
    auto& l = ds_rd8(near_at(p, TK_SIDE)) == 0 ? side0 : side1;
    l.push_back(static_cast<uint8_t>(p));
    l.push_back(static_cast<uint8_t>(p >> 8));
  }
  ds_wr16(KV_SIDE1_PLANES, side1.empty() ? 0 : f.plant(side1));
  ds_wr16(KV_SIDE0_PLANES, side0.empty() ? 0 : f.plant(side0));
  // The lists hold two bytes per plane, hence the halving.
  ds_wr16(KV_SIDE1_PLANE_COUNT, static_cast<uint16_t>(side1.size() / 2));
  ds_wr16(KV_SIDE0_PLANE_COUNT, static_cast<uint16_t>(side0.size() / 2));
}

void make_flyable(SynthFlight& f, const std::vector<uint16_t>& planes, int16_t gear) {
  plant_fly_tables();
  plant_fly_world(f);
  FmdType t = fmd_types()[0];
  t.gear_height = gear;
  const uint16_t fmd = f.plant(fmd_bytes(t));
  // The planes share one flight-model record, so an edit through one plane's pointer reaches the
  // others.
  for (uint16_t p : planes) {
    ds_wr8(near_at(p, TK_TYPE), 0);
    ds_wr8(near_at(p, TK_PILOT), 0);
    ds_wr16(near_at(p, TK_FMD), fmd);
    obj_set_angles(ds_rd16(near_at(p, TK_ORIENT)), near_at(p, TK_ANGLES));
  }
}

}  // namespace kit
