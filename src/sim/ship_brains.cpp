// Ship brains: station keeping on the group's lead, the lead's route, the
// stop, and the one routine that turns, ramps the speed and moves a ship.
#include "sim/ship_brains.h"

#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"
#include "sim/ai_outside.h"
#include "sim/brain_class.h"
#include "sim/brain_exec.h"
#include "sim/fields.h"
#include "sim/object_rec.h"
#include "sim/ship_brains_test.h"
#include "sim/type_data.h"
#include "world/fixed_math.h"
#include "world/flight_services.h"
#include "world/orient.h"
#include "world/vec_math.h"

using namespace fields;

namespace {

// The lookup is a variable so that ship_wp_pos_set can swap it; that returns the old one for
// putting back.
ship_wp_pos_fn route_pos = wp_current_pos;


// The ship_type_rec of the ship's type: the slot byte of the type indexes
// the record pointers.
uint16_t type_rec(uint16_t ship) {
  const uint8_t slot = ds_rd8(at(KV_SHIP_SLOT, ds_rd8(at(ship, OBJ_TYPE))));
  return ds_rd16(at(ds_rd16(KV_SHIP_RECS), 2u * slot));
}

uint16_t group_of(uint16_t ship) { return ds_rd16(at(ship, OBJ_FLIGHT)); }

void enter_stop(uint16_t ship) { brain_set_state(at(ship, OBJ_BRAIN), KV_SHIP_STOP_STATE); }

// The whole speed's ramp toward v: by accel x dt per call, snapping to
// exactly v (fraction 0) when it reaches or passes it.
uint32_t ramp(uint32_t s, int16_t v, int16_t accel) {
  // Speeds are 16.16, so accel 4 with dt 16384 adds 65536, one whole unit. From 5.5 toward 7 that
  // gives 6.5, then 7.5, whose whole part has reached 7, so the result is 7.0.
  const auto whole = static_cast<int16_t>(s >> 16);
  const auto exact = static_cast<uint32_t>(static_cast<int32_t>(v) * 65536);
  if (whole == v) return exact;
  const auto step = static_cast<uint32_t>(int32_t{accel} * rd(KV_DT));
  if (whole < v) {
    s += step;
    return static_cast<int16_t>(s >> 16) >= v ? exact : s;
  }
  s -= step;
  return static_cast<int16_t>(s >> 16) <= v ? exact : s;
}

}  // namespace

ship_wp_pos_fn ship_wp_pos_set(ship_wp_pos_fn fn) {
  const ship_wp_pos_fn old = route_pos;
  route_pos = fn;
  return old;
}

void ship_classes_register() { class_register_n(SHIP_CLASS_COUNT, KV_SHIP_CLASSES); }

void ship_brain_init(uint16_t ship) {
  brain_set_state(at(ship, OBJ_BRAIN), ds_rd8(at(ship, OBJ_TYPE)) != 0 ? KV_SHIP_STATION_STATE : KV_SHIP_ROUTE_STATE);
}

void ship_steer(uint16_t ship, uint16_t aim, int16_t speed) {
  const uint16_t rec = type_rec(ship);
  if (aim != 0) {
    const uint16_t sp = dg_sp;
    const uint16_t angles = stk_alloc(ANGLES3_SIZE);
    angles_to(angles, aim, at(ship, OBJ_POS));
    // Blocked turning only sets the rate to 0; the speed ramp and the move still run.
    const bool blocked = (ds_rd8(at(ship, OBJ_BITS_LAST)) & SHIP66_NO_TURN) != 0;
    const int16_t rate = blocked ? int16_t{0} : rd(at(rec, SHIP_TURN_RATE));
    const int16_t left = approach_dt(at(ship, OBJ_HEADING), rd(at(angles, ANG_HEADING)), rate);
    ds_wr8(KV_SHIP_ON_COURSE, left == 0 ? 1 : 0);
    dg_sp = sp;
  } else {
    ds_wr8(KV_SHIP_ON_COURSE, 1);
  }
  const uint32_t s = ramp(ds_rd32(at(ship, SHIP_SPEED)), speed, rd(at(rec, SHIP_ACCEL)));
  ds_wr32(at(ship, SHIP_SPEED), s);
  // The move uses the whole part alone; the fraction stays in the ship's speed and counts toward
  // later steps.
  const auto whole = static_cast<int16_t>(s >> 16);
  ds_wr16(KV_SHIP_LAST_SPEED, static_cast<uint16_t>(whole));
  dir_scaled(at(ship, OBJ_POS), at(ship, OBJ_ANGLES), dt_scale(whole));
}

int16_t ship_keep_station(uint16_t ship) {
  const uint16_t lead = ship_group_marker(ship);
  const uint16_t sp = dg_sp;
  const uint16_t point = stk_alloc(LVEC_SIZE), ahead = stk_alloc(LVEC_SIZE), dir = stk_alloc(SVEC_SIZE);
  // The slot in world axes, then 65536 further along the lead's heading.
  lrotate(at(ship, SHIP_FORM_X), obj_matrix(ds_rd16(at(lead, OBJ_ORIENT))), point);
  ladd(point, at(lead, OBJ_POS));
  v2l_shl(ahead, dir_from_angles(dir, at(lead, OBJ_ANGLES)), 2);
  ladd(point, ahead);
  // A ship on its slot is about 65536 from this point, between the bands 54613 and 76459, and
  // takes the lead's speed. Nearer means it has run ahead, farther that it lags. For a lead at 10
  // the wanted speeds are -30, 10 and 50, which ship_steer approaches by the type's acceleration.
  const uint32_t d = ldist2(point, at(ship, OBJ_POS));
  const int16_t m = rd(at(lead, SHIP_SPEED_WHOLE));
  int16_t want = m;
  if (d <= static_cast<uint32_t>(SHIP_STATION_NEAR))
    want = static_cast<int16_t>(m * -3);
  else if (d >= static_cast<uint32_t>(SHIP_STATION_FAR))
    want = static_cast<int16_t>(m * 5);
  ship_steer(ship, point, want);
  // ship_steer reads point, so the stack goes back only after it.
  dg_sp = sp;
  // Tested after steering, so the ship makes one more step at its station speed before ship_stop
  // takes over the braking.
  if (ds_rd16(at(lead, OBJ_BRAIN + BRAIN_STATE)) == KV_SHIP_STOP_STATE) enter_stop(ship);
  return 0;
}

int16_t ship_follow_waypoints(uint16_t ship) {
  const uint16_t pos = route_pos(at(group_of(ship), FLT_WP_INDEX));
  if (pos != 0) {
    ship_steer(ship, pos, rd(at(type_rec(ship), SHIP_CRUISE)));
    return 0;
  }
  // One braking step is made here and ship_stop goes on with it; without an aim the heading stays
  // as it is.
  if (ds_rd32(at(ship, SHIP_SPEED)) != 0) ship_steer(ship, 0, 0);
  enter_stop(ship);
  return 0;
}

int16_t ship_stop(uint16_t ship) {
  // The full 32 bits are tested, so a leftover fraction is still cleared before the ship rests.
  // Nothing here leaves the stop state.
  if (ds_rd32(at(ship, SHIP_SPEED)) != 0) ship_steer(ship, 0, 0);
  return 0;
}

uint16_t ship_group_marker(uint16_t ship) { return ds_rd16(at(group_of(ship), FLT_LEAD)); }

namespace {

// Runs during static initialization; the bool exists only to carry the calls. Each key is the
// segment above the offset: 0x5410 and 0x01E7 give 0x541001E7.
[[maybe_unused]] const bool ships_codeptrs_register = [] {
  codeptr_register(PROG_KV, uint32_t{SHIP_CODE_SEG} << 16 | SHIP_KEEP_STATION_OFF, codeptr_thunk<ship_keep_station>);
  codeptr_register(PROG_KV, uint32_t{SHIP_CODE_SEG} << 16 | SHIP_FOLLOW_WP_OFF, codeptr_thunk<ship_follow_waypoints>);
  codeptr_register(PROG_KV, uint32_t{SHIP_CODE_SEG} << 16 | SHIP_STOP_OFF, codeptr_thunk<ship_stop>);
  return true;
}();

}  // namespace
