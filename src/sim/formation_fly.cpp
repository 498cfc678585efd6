// Formation slot offsets and the world points of the slots.
#include "sim/formation_fly.h"

#include "core/mem.h"
#include "core/wrap.h"
#include "sim/brain_class.h"
#include "sim/brain_exec.h"
#include "sim/elements.h"
#include "sim/fields.h"
#include "sim/flight_tasks.h"
#include "sim/formations.h"
#include "sim/object_rec.h"
#include "sim/plane_fly.h"
#include "sim/targets.h"
#include "sim/waypoints.h"
#include "world/fixed_math.h"
#include "world/orient.h"
#include "world/vec_math.h"

using namespace fields;

namespace {


// Bytes of a formation type's row: 4 slots of one svec.
constexpr uint32_t FORM_ROW_BYTES = 4 * SVEC_SIZE;

uint16_t ff_flight_of(uint16_t plane) { return ds_rd16(at(plane, OBJ_FLIGHT)); }
uint16_t ff_state_of(uint16_t obj) { return ds_rd16(at(obj, OBJ_BRAIN + BRAIN_STATE)); }
void ff_enter(uint16_t plane, uint16_t state) { brain_set_state(at(plane, OBJ_BRAIN), state); }

// vrot_z turns only about z, so with x and z exchanged it turns y and z instead;
// fly_formation_slot swaps before and after its pitch turn.
void swap_xz(uint16_t v) {
  const uint16_t x = ds_rd16(at(v, SVEC_X));
  ds_wr16(at(v, SVEC_X), ds_rd16(at(v, SVEC_Z)));
  ds_wr16(at(v, SVEC_Z), x);
}

// |a - b| of two angles, the difference taken in 16 bits (of 8000h: 8000h).
uint16_t angle_gap(int16_t a, int16_t b) {
  // The 16-bit wrap gives the short way round: 7F00h against 8100h leaves FE00h, which is -512, so
  // the gap is 512 and not 65024.
  const int16_t d = sub16(a, b);
  return d < 0 ? u16(0u - static_cast<uint16_t>(d)) : static_cast<uint16_t>(d);
}
// A tolerance of 0 is never met; without the first test a negative one would turn into a huge
// unsigned limit.
bool below(uint16_t gap, int16_t tol) { return tol > 0 && gap < static_cast<uint16_t>(tol); }

void ff_next_task_or_join(uint16_t plane) {
  if (plane_in_formation(plane) != 0)
    st_next_task(plane);
  else
    ff_enter(plane, KV_STATE_JOIN);
}

// The join and keep_form steering: 7 when in the slot; 0 when the flight
// has no live member to fly on (the leader, at *leader).
int16_t join_slot(uint16_t plane, uint16_t& leader) {
  // The offset lies in the shared KV_FORM_OFFSET, so no other lookup may come between this line
  // and the call below, which takes its own copy.
  const uint16_t off = my_formation_offset(plane);
  leader = first_alive_of(ff_flight_of(plane));
  if (leader == 0) return 0;
  return fly_formation_slot(plane, off, leader, JOIN_TOLERANCE, JOIN_TOLERANCE, JOIN_DIST);
}
bool leader_ready(uint16_t leader) { return (ds_rd8(at(leader, OBJ_BITS_LAST)) & 0x01) != 0; }

// The escort's station offset from its script group record, to `v`.
void escort_offset(uint16_t plane, uint16_t v) {
  // The record is reached by a far pointer, while the steering takes data-segment offsets; the
  // svec is therefore copied to `v`, which the caller provides.
  const far_ptr group = ds_rd32(at(ff_flight_of(plane), FLT_SCRIPT_GROUP));
  for (uint16_t i = 0; i < SVEC_SIZE; ++i) ds_wr8(at(v, i), fp_rd8(far_seg(group), u16(far_off(group) + SCRIPT_GROUP_ESCORT + i)));
}

}  // namespace

uint16_t formation_offset(int16_t type, int16_t slot) {
  const far_ptr table = ds_rd32(KV_FORM_PLANES);
  // Type 2, slot 3 lies at 2 x 24 + 3 x 6 = 66 bytes. Neither index is checked here: types run
  // 0..16 and slots 0..3, and forms_load must have set the table pointer.
  const uint16_t off = u16(far_off(table) + static_cast<uint32_t>(type) * FORM_ROW_BYTES + static_cast<uint32_t>(slot) * SVEC_SIZE);
  for (uint16_t i = 0; i < SVEC_SIZE; ++i) ds_wr8(at(KV_FORM_OFFSET, i), fp_rd8(far_seg(table), u16(off + i)));
  return KV_FORM_OFFSET;
}

uint16_t formation_offset_of(uint16_t plane, int16_t slot) {
  const uint16_t flight = ds_rd16(at(plane, OBJ_FLIGHT));
  return formation_offset(ds_rd8(at(flight, FLT_FORMATION)), slot);
}

uint16_t my_formation_offset(uint16_t plane) { return formation_offset_of(plane, ds_rd8(at(plane, PLANE_FLIGHT_POS))); }

uint16_t formation_point(uint16_t out, uint16_t plane, uint16_t offset) {
  // Turned in 32 bits: a slot far to the side and ahead cannot wrap.
  const uint16_t sp = dg_sp;
  const uint16_t v = v2l(stk_alloc(LVEC_SIZE), offset);
  lrot_z2(v, ds_rd16(at(plane, OBJ_HEADING)));
  ladd3(at(plane, OBJ_POS), v, out);
  dg_sp = sp;
  return out;
}

// Builds two points from the leader: the slot, and a carrot further along the leader's heading.
// The plane steers and sets its throttle by the carrot, so that it does not aim at the slot
// itself, but the closeness bit is measured to the slot. All vectors are stack temporaries,
// released by restoring dg_sp.
int16_t fly_formation_slot(uint16_t plane, uint16_t offset, uint16_t leader, int16_t pitch_tol, int16_t heading_tol,
                           int32_t distance) {
  const uint16_t sp = dg_sp;
  const uint16_t v = stk_alloc(SVEC_SIZE), o = stk_alloc(SVEC_SIZE), ov = stk_alloc(SVEC_SIZE);
  const uint16_t slot = stk_alloc(LVEC_SIZE), carrot = stk_alloc(LVEC_SIZE), res = stk_alloc(12);
  const uint16_t heading = ds_rd16(at(leader, OBJ_HEADING));
  dir_from_heading(v, heading);
  // The halved heading vector is the carrot's lead, which SLOT_CARROT states as a length; change
  // the two together.
  vsar(v, 1);
  // The offset is turned in place below, so the caller's svec, often the shared lookup buffer,
  // must stay untouched.
  for (uint16_t i = 0; i < SVEC_SIZE; ++i) ds_wr8(at(o, i), ds_rd8(at(offset, i)));
  swap_xz(o);
  // Exchanging two axes mirrors the vector and reverses the sense of the turn, hence the negated
  // pitch. Pitch has to come before heading, while the offset still lies along the leader's own
  // axes.
  vrot_z(o, u16(neg16(rd(leader, OBJ_PITCH))));
  swap_xz(o);
  vrot_z(o, heading);
  v2l(slot, o);
  ladd(slot, at(leader, OBJ_POS));
  ladd_v(slot, at(leader, PLANE_FM + FM_WORLD_DISP));
  ladd3_v(slot, v, carrot);
  for (uint16_t i = 0; i < SVEC_SIZE; ++i) ds_wr8(at(ov, i), ds_rd8(at(o, i)));
  vadd(ov, v);
  // Zeroed so that the word read at +10 below is 0 if steer_intercept leaves it unwritten.
  for (uint16_t i = 0; i < 12; ++i) ds_wr8(at(res, i), 0);
  steer_intercept(plane, leader, ov, 1, 1, res);
  const uint32_t to_carrot = ldist2(at(plane, OBJ_POS), carrot);
  // The distance goes on as 16 bits in the other branch; this test keeps it at 15000 or less
  // there, so it cannot turn negative.
  if (to_carrot > static_cast<uint32_t>(SLOT_FAR) || rd(plane, OBJ_PITCH) > SLOT_STEEP)
    ds_wr16(at(plane, PLANE_THROTTLE), u16(plane_cruise_throttle(plane)));
  else
    steer_speed_match(plane, leader, s16(to_carrot), add16(rd(plane, OBJ_HEADING), rd(res, 10)), SLOT_CARROT);
  ds_wr16(at(plane, PLANE_FM_REQ), u16(ds_rd16(at(plane, PLANE_FM_REQ)) | FMREQ_FULL_POWER));
  int16_t bits = 0;
  if (below(angle_gap(rd(plane, OBJ_HEADING), rd(leader, OBJ_HEADING)), heading_tol)) bits |= 1;
  if (below(angle_gap(rd(plane, OBJ_PITCH), rd(leader, OBJ_PITCH)), pitch_tol)) bits |= 2;
  if (static_cast<int32_t>(ldist2(at(plane, OBJ_POS), slot)) < distance) bits |= 4;
  dg_sp = sp;
  return bits;
}

int16_t st_join_steer(uint16_t plane) {
  uint16_t leader = 0;
  if (join_slot(plane, leader) == 7 && leader_ready(leader)) ff_enter(plane, KV_STATE_KEEP_FORM);
  return 0;
}

// One pass outside a limit is enough to fall back to join: a heading gap of 2100 exceeds 2048,
// leaves bits at 6 and changes the state. Without a live leader the plane stays in keep_form.
int16_t st_keep_formation_steer(uint16_t plane) {
  uint16_t leader = 0;
  const int16_t bits = join_slot(plane, leader);
  if (leader != 0 && (bits != 7 || !leader_ready(leader))) ff_enter(plane, KV_STATE_JOIN);
  return 0;
}

int16_t st_escort_join_steer(uint16_t plane) {
  // Clears up to, but not including, KV_TASK_TARGET. KV_ESCORT_WP thus stays 0 on passes that fly
  // the station and never reach the waypoint branch.
  for (uint16_t i = KV_ESCORT_DIST; i < KV_TASK_TARGET; ++i) ds_wr8(i, 0);
  const uint16_t f = ff_flight_of(plane);
  const uint16_t e = ds_rd16(at(f, FLT_COVER));
  const uint16_t lead = first_alive_of(e);
  ds_wr16(KV_ESCORT_LEAD, lead);
  if (lead == 0) {
    ff_next_task_or_join(plane);
    return 0;
  }
  const uint32_t d = ldist2(at(plane, OBJ_POS), at(lead, OBJ_POS));
  ds_wr32(KV_ESCORT_DIST, d);
  const uint16_t sp = dg_sp;
  if (d < static_cast<uint32_t>(ESCORT_STATION_DIST)) {
    const uint16_t off = stk_alloc(SVEC_SIZE);
    escort_offset(plane, off);
    fly_formation_slot(plane, off, lead, 0, 0, 0);
  } else {
    const uint16_t wp = wp_current_pos(at(f, FLT_WP_INDEX));
    ds_wr16(KV_ESCORT_WP, wp);
    // The escort's own waypoint is the default aim, or the leader when there is none. It also goes
    // straight for the leader if the escorted flight is not held, both flights' waypoints lie
    // close together and the leader is flying its waypoints.
    uint16_t aim = wp != 0 ? wp : at(lead, OBJ_POS);
    if (wp != 0 && (ds_rd8(at(e, FLT_FLAGS59)) & FLT59_HELD) == 0) {
      const uint16_t ewp = wp_current_pos(at(e, FLT_WP_INDEX));
      if (ewp != 0 && ldist2(ewp, wp) < static_cast<uint32_t>(ESCORT_WP_NEAR_DIST))
        aim = ff_state_of(lead) == KV_STATE_WAYPOINTS ? at(lead, OBJ_POS) : wp;
    }
    fly_to_point(plane, aim, 0, 0, 0);
  }
  dg_sp = sp;
  return 0;
}

// Takes the escorted flight from FLT_ESCORTED, where escort_join reads FLT_COVER. The station is
// turned by the leader's heading alone for the distance test; fly_formation_slot then applies
// pitch too.
int16_t st_escort_fly_steer(uint16_t plane) {
  const uint16_t lead = first_alive_of(ds_rd16(at(ff_flight_of(plane), FLT_ESCORTED)));
  if (lead == 0) {
    ff_next_task_or_join(plane);
    return 0;
  }
  const uint16_t sp = dg_sp;
  const uint16_t off = stk_alloc(SVEC_SIZE), station = stk_alloc(LVEC_SIZE);
  escort_offset(plane, off);
  formation_point(station, lead, off);
  if (static_cast<int32_t>(ds_rd32(at(lead, OBJ_ALT))) > ESCORT_LOW_ALT) {
    // The added 1 makes a distance of exactly 20000 count as on station, which the test in
    // escort_join does not.
    if (ldist2(at(plane, OBJ_POS), station) < static_cast<uint32_t>(ESCORT_STATION_DIST + 1)) {
      fly_formation_slot(plane, off, lead, 0, 0, 0);
    } else {
      fly_to_point(plane, station, 0, 0, 0);
      // Set after fly_to_point, so cruise throttle holds whatever that call left there.
      ds_wr16(at(plane, PLANE_THROTTLE), u16(plane_cruise_throttle(plane)));
    }
  } else {
    // A low escorted plane: circle over it.
    const uint16_t aim = orbit_point(plane, at(lead, OBJ_POS), ESCORT_ORBIT_RADIUS);
    // Replaces the height of the orbit point, so the circle is flown at 7000 however low the
    // leader is.
    ds_wr32(at(aim, LVEC_Z), static_cast<uint32_t>(ESCORT_ORBIT_ALT));
    fly_to_point(plane, aim, 0, 0, 0);
    ds_wr16(at(plane, PLANE_THROTTLE), u16(plane_cruise_throttle(plane)));
  }
  dg_sp = sp;
  return 0;
}
