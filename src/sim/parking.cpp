// Parking on carrier decks and airfields, and the flight-model restart
// of a parked plane.
#include "sim/parking.h"

#include "core/mem.h"
#include "core/wrap.h"
#include "sim/brain_class.h"
#include "sim/brain_exec.h"
#include "sim/damage_load.h"
#include "sim/death.h"
#include "sim/elements.h"
#include "sim/fields.h"
#include "sim/flight_calls.h"
#include "sim/flight_tasks.h"
#include "sim/fm_band.h"
#include "sim/plane_fly.h"
#include "world/matrix.h"
#include "world/scene_outside.h"
#include "sim/fm_state.h"
#include "sim/fmd_rec.h"
#include "sim/misc_types.h"
#include "sim/object_rec.h"
#include "sim/type_data.h"
#include "world/fixed_math.h"
#include "world/orient.h"
#include "world/vec_math.h"

using namespace fields;

namespace {

// +67 and +71 bit 3: the plane stands on the ground or a deck.
constexpr uint8_t ON_GROUND = 0x08;


uint16_t fmd_of(uint16_t plane) { return ds_rd16(at(plane, PLANE_FM + FM_FMD)); }
// The base is the flight's, shared by its members. It may be a carrier or an airfield, and the
// caller must know which before using its fields.
uint16_t base_of(uint16_t plane) { return ds_rd16(at(ds_rd16(at(plane, OBJ_FLIGHT)), FLT_BASE)); }

// Heading and pitch of a parked plane; it stands on the ground or deck.
void settle(uint16_t plane, uint16_t heading) {
  ds_wr16(at(plane, OBJ_HEADING), heading);
  ds_wr16(at(plane, OBJ_PITCH), ds_rd16(at(fmd_of(plane), FMD_STAND_PITCH)));
  // Both the last frame's bits and this frame's are set, so that a freshly parked plane does not
  // look as if it had just touched down.
  ds_wr8(at(plane, OBJ_BITS_LAST + 1), u8(ds_rd8(at(plane, OBJ_BITS_LAST + 1)) | ON_GROUND));
  ds_wr8(at(plane, OBJ_BITS_NOW + 1), u8(ds_rd8(at(plane, OBJ_BITS_NOW + 1)) | ON_GROUND));
}

uint16_t rec_of_ship(uint16_t ship) {
  // Two lookups: the ship's type byte gives a slot, and the slot picks a near pointer from a table
  // of words, slot 3 at offset 6.
  const uint8_t slot = ds_rd8(at(KV_SHIP_SLOT, ds_rd8(at(ship, OBJ_TYPE))));
  return ds_rd16(at(ds_rd16(KV_SHIP_RECS), 2u * slot));
}

// Bit 3 of the byte at `last` (of the last frame's bits) and of its twin
// four bytes on (this frame's): +67/+71 on a plane, +66/+70 on a carrier.
void mark_bit3(uint16_t obj, uint16_t last) {
  ds_wr8(at(obj, last), u8(ds_rd8(at(obj, last)) | ON_GROUND));
  ds_wr8(at(obj, last + 4u), u8(ds_rd8(at(obj, last + 4u)) | ON_GROUND));
}

bool park_is_player(uint16_t plane) { return plane == ds_rd16(KV_PLAYER_PLANE); }
int16_t index_in_flight(uint16_t plane) { return ds_rd8(at(plane, PLANE_FLIGHT_POS)); }
uint16_t brain_flags(uint16_t plane) { return ds_rd16(at(plane, OBJ_BRAIN + BRAIN_FLAGS)); }
void park_enter(uint16_t plane, uint16_t state) { brain_set_state(at(plane, OBJ_BRAIN), state); }
int32_t park_alt_of(uint16_t plane) { return static_cast<int32_t>(ds_rd32(at(plane, OBJ_ALT))); }

// The player's take-off throttle: at least 240; true for a computer pilot,
// whose throttle becomes full.
bool ai_takeoff_throttle(uint16_t plane) {
  // The player's setting is only ever raised here; a throttle already at or above the minimum is
  // left alone.
  if (park_is_player(plane)) {
    if (rd(plane, PLANE_THROTTLE) < TAKEOFF_PLAYER_THROTTLE) ds_wr16(at(plane, PLANE_THROTTLE), TAKEOFF_PLAYER_THROTTLE);
    return false;
  }
  ds_wr16(at(plane, PLANE_THROTTLE), FULL_THROTTLE_AI);
  return true;
}

// Only the low two bits are replaced and the rest of the byte is kept: 07h becomes 06h.
void full_flaps(uint16_t plane) { ds_wr8(at(plane, PLANE_CONFIG), u8((ds_rd8(at(plane, PLANE_CONFIG)) & ~3u) | 2u)); }

// A computer pilot that is airborne: gear retraction (unless the type
// keeps its gear down), then its next task or the join.
void airborne(uint16_t plane) {
  if (ds_rd8(at(plane_aircraft_rec(plane), AC_PARKED_VARIANT)) == 0)
    ds_wr8(at(plane, OBJ_FLAGS29), u8(ds_rd8(at(plane, OBJ_FLAGS29)) | OBJ29_GEAR_UP));
  if (plane_in_formation(plane) != 0)
    st_next_task(plane);
  else
    park_enter(plane, KV_STATE_JOIN);
}

}  // namespace

// Takes the spot from the ship's record and turns it into world coordinates with the carrier's
// present position and orientation. It has to be called again each frame for the plane to travel
// with the ship.
void park_on_carrier(uint16_t plane, int16_t spot) {
  const uint16_t carrier = base_of(plane);
  const uint16_t rec = rec_of_ship(carrier);
  const uint16_t from = at(rec, static_cast<uint32_t>(spot * SHIP_SPOT_BYTES));
  const uint16_t sp = dg_sp;
  const uint16_t v = stk_alloc(SVEC_SIZE);
  ds_wr16(at(v, SVEC_X), ds_rd16(at(from, SVEC_X)));
  ds_wr16(at(v, SVEC_Y), ds_rd16(at(from, SVEC_Y)));
  // The gear height is added in the ship's own axes, before the rotation, so that the plane stands
  // off the deck along the deck's upright even when the ship is tilted.
  ds_wr16(at(v, SVEC_Z), u16(add16(rd(from, SVEC_Z), rd(fmd_of(plane), FMD_GEAR_HEIGHT))));
  obj_to_world(at(plane, OBJ_POS), at(carrier, OBJ_POS), v, ds_rd16(at(carrier, OBJ_ORIENT)));
  dg_sp = sp;
  settle(plane, ds_rd16(at(carrier, OBJ_HEADING)));
}

void park_on_airfield(uint16_t plane, int16_t spot) {
  const uint16_t field = base_of(plane);
  const uint16_t sp = dg_sp;
  const uint16_t p1 = stk_alloc(LVEC_SIZE), p2 = stk_alloc(LVEC_SIZE), angles = stk_alloc(ANGLES3_SIZE);
  // The near stack holds old data, so both points are cleared before objtype_names gets them.
  for (uint16_t i = 0; i < LVEC_SIZE; ++i) {
    ds_wr8(at(p1, i), 0);
    ds_wr8(at(p2, i), 0);
  }
  objtype_names(rd(field, OBJ_SHAPE), p1, p2);
  const uint16_t field_heading = ds_rd16(at(field, OBJ_HEADING));
  // The two points are relative to the field, so they are turned by its heading before the line
  // between them gives the direction in which planes are parked.
  lrot_z2(p1, field_heading);
  lrot_z2(p2, field_heading);
  angles_to(angles, p2, p1);
  const uint16_t heading = ds_rd16(at(angles, ANG_HEADING));
  dg_sp = sp;
  const int16_t d = rd(at(KV_FIELD_SPOTS, static_cast<uint32_t>(spot * FIELD_SPOT_BYTES)), FIELD_SPOT_DIST);
  // Headings count from the y axis and cos16 and sin16 from the x axis, hence the quarter turn.
  // The shift by 14 takes out the scale of the sine: at heading 0, x is unchanged and y grows by
  // d.
  const auto along = u16(heading + 0x4000u);
  const int32_t x = add32(add32(static_cast<int32_t>(ds_rd32(at(field, OBJ_X))), static_cast<int32_t>(ds_rd32(at(p1, LVEC_X)))),
                          imul16x16(d, cos16(along)) >> 14);
  const int32_t y = add32(add32(static_cast<int32_t>(ds_rd32(at(field, OBJ_Y))), static_cast<int32_t>(ds_rd32(at(p1, LVEC_Y)))),
                          imul16x16(d, sin16(along)) >> 14);
  ds_wr32(at(plane, OBJ_X), static_cast<uint32_t>(x));
  ds_wr32(at(plane, OBJ_Y), static_cast<uint32_t>(y));
  // The ground of an airfield is at altitude 0, so the gear height alone is the plane's altitude.
  ds_wr32(at(plane, OBJ_ALT), static_cast<uint32_t>(int32_t{rd(fmd_of(plane), FMD_GEAR_HEIGHT)}));
  settle(plane, heading);
}

void fm_reinit(uint16_t plane, int16_t throttle) {
  const uint16_t engines = at(plane, PLANE_FM + FM_POWER1);
  // The three engine words are saved around fm_init and put back, so that a restart of the flight
  // model leaves them as they were.
  const uint16_t e0 = ds_rd16(engines), e1 = ds_rd16(at(engines, 2)), e2 = ds_rd16(at(engines, 4));
  fm_init(at(plane, PLANE_FM), at(plane, OBJ_SHAPE), fmd_of(plane), ds_rd16(at(plane, OBJ_ORIENT)), throttle);
  ds_wr16(engines, e0);
  ds_wr16(at(engines, 2), e1);
  ds_wr16(at(engines, 4), e2);
}

// Besides answering, this sets a computer pilot's throttle to full, even when the answer is 0
// because the plane ahead is too close. The player has to open the throttle beyond the minimum
// first.
int16_t takeoff_clear(uint16_t plane) {
  if (flight_calls().vcr_frame() < TAKEOFF_FIRST_FRAME) return 0;
  if (!park_is_player(plane))
    ds_wr16(at(plane, PLANE_THROTTLE), FULL_THROTTLE_AI);
  else if (rd(plane, PLANE_THROTTLE) <= TAKEOFF_PLAYER_MIN)
    return 0;
  const uint16_t list = ds_rd16(at(ds_rd16(at(plane, OBJ_FLIGHT)), FLT_MEMBERS));
  // Searches from the next plane ahead towards the leader, and the first one not gone decides. For
  // index 3 with plane 2 gone, plane 1 is measured. The leader, index 0, has no one ahead and is
  // clear at once.
  for (int16_t i = sub16(index_in_flight(plane), 1); i >= 0; --i) {
    const uint16_t ahead = ds_rd16(at(list, 2u * static_cast<uint16_t>(i)));
    if (plane_gone(ahead) == 0) return ldist2(at(ahead, OBJ_POS), at(plane, OBJ_POS)) > static_cast<uint32_t>(TAKEOFF_GAP) ? 1 : 0;
  }
  return 1;
}

int16_t on_carrier_deck(uint16_t ship, uint16_t point) {
  const int32_t dx = sub32(static_cast<int32_t>(ds_rd32(at(point, LVEC_X))), static_cast<int32_t>(ds_rd32(at(ship, OBJ_X))));
  const int32_t dy = sub32(static_cast<int32_t>(ds_rd32(at(point, LVEC_Y))), static_cast<int32_t>(ds_rd32(at(ship, OBJ_Y))));
  // A cheap test on each axis keeps distant points away from the costly box test.
  if (lmag_diff(dx, 0) >= static_cast<uint32_t>(DECK_REACH) || lmag_diff(dy, 0) >= static_cast<uint32_t>(DECK_REACH)) return 0;
  const uint16_t sp = dg_sp;
  const uint16_t bottom = stk_alloc(LVEC_SIZE);
  ds_wr32(at(bottom, LVEC_X), ds_rd32(at(point, LVEC_X)));
  ds_wr32(at(bottom, LVEC_Y), ds_rd32(at(point, LVEC_Y)));
  // The segment runs from the point straight down to altitude 0, so a point counts as over the
  // deck at whatever height above it, not only when touching it.
  ds_wr32(at(bottom, LVEC_Z), 0);
  const uint16_t hit = segment_hits_boxes(point, bottom, ds_rd16(at(ship, OBJ_ORIENT)), at(ship, OBJ_POS), ds_rd16(at(ship, OBJ_HITBOX)));
  dg_sp = sp;
  return hit != 0 ? 1 : 0;
}

int16_t st_parked_carrier_act(uint16_t plane) {
  const int16_t index = index_in_flight(plane);
  // Done on every call, since the carrier moves and the plane must stay on its spot.
  park_on_carrier(plane, index);
  const uint16_t carrier = base_of(plane);
  // When the carrier has this bit set, the planes on it go to the wreck state; the player's is
  // spared while the crash switch is 0.
  if ((ds_rd8(at(carrier, OBJ_FLAGS27)) & 0x02) != 0 && (!park_is_player(plane) || ds_rd8(KV_CRASH_SWITCH) != 0)) {
    const uint16_t s = brain_set_state(at(plane, OBJ_BRAIN), KV_STATE_WRECK_ON_DECK);
    // The state must be entered first, because brain_set_state returns the scratch block that
    // takes the fuse. The fuse depends on the place in the flight: index 2 gets WRECK_FUSE less
    // two steps, so the planes do not all go together.
    ds_wr32(s, static_cast<uint32_t>(sub32(WRECK_FUSE, mul32(int32_t{index}, WRECK_FUSE_STEP))));
  } else if (takeoff_clear(plane) != 0) {
    park_enter(plane, KV_STATE_CV_TAKEOFF);
  }
  plane_engine_sound(plane);
  return 0;
}

int16_t st_parked_airfield_act(uint16_t plane) {
  mark_bit3(plane, OBJ_BITS_LAST + 1);
  // The plane is placed only until its brain has thought once; from then on it stays where it is
  // and waits for clearance.
  if ((brain_flags(plane) & BRAIN_THOUGHT) == 0)
    park_on_airfield(plane, index_in_flight(plane));
  else if (takeoff_clear(plane) != 0)
    park_enter(plane, KV_STATE_RW_TAKEOFF);
  return 0;
}

int16_t st_runway_takeoff_act(uint16_t plane) {
  mark_bit3(plane, OBJ_BITS_LAST + 1);
  const uint16_t s = ds_rd16(at(plane, OBJ_BRAIN + BRAIN_SCRATCH));
  // Only the first act restarts the flight model. It also leaves the scaled cruise speed in the
  // scratch block, where later acts find it.
  if ((brain_flags(plane) & BRAIN_ACTED) == 0) {
    fm_reinit(plane, 0);
    const int32_t v = imul16x16(fm_cruise_speed_here(at(plane, PLANE_FM)), rd(0, KV_VEL_FACTOR));
    ds_wr16(s, u16(static_cast<uint32_t>(v >> 10)));
  }
  // At rotation speed (a quarter of the cruise speed) a computer pilot
  // pitches up with full flaps in flight-model mode 1.
  if (ai_takeoff_throttle(plane) && sar16(rd(s, 0), 2) < rd(plane, PLANE_FM + FM_BODY_DISP + 2)) {
    steer_pitch_to(plane, ROTATE_PITCH, 0);
    full_flaps(plane);
    ds_wr16(at(plane, PLANE_FM_REQ), FMREQ_EASY);
  }
  plane_fly(plane);
  const int32_t gear = rd(fmd_of(plane), FMD_GEAR_HEIGHT);
  if (park_is_player(plane)) {
    if (park_alt_of(plane) > gear) park_enter(plane, KV_STATE_CLIMB_OUT);
  } else if (park_alt_of(plane) > add32(gear, AIRBORNE_MARGIN)) {
    airborne(plane);
  }
  return 0;
}

int16_t st_carrier_takeoff_act(uint16_t plane) {
  const uint16_t carrier = base_of(plane);
  // The same bit sits one byte lower on the carrier than on the plane, hence the different
  // offsets.
  mark_bit3(plane, OBJ_BITS_LAST + 1);
  mark_bit3(carrier, OBJ_BITS_LAST);
  const int16_t deck = rd(rec_of_ship(carrier), SHIP_SPOTS + SVEC_Z);
  // Set before plane_fly, so that the flight model has the deck rather than the sea as its ground.
  ds_wr16(at(plane, PLANE_GROUND_H), u16(deck));
  if (ai_takeoff_throttle(plane)) {
    full_flaps(plane);
    ds_wr16(at(plane, PLANE_FM_REQ), u16(ds_rd16(at(plane, PLANE_FM_REQ)) | FMREQ_EASY));
  }
  const int32_t n = static_cast<int32_t>(ds_rd32(at(plane, OBJ_BRAIN + BRAIN_FRAMES)));
  // For frames 0 and 1 the plane is still put back on its spot and does not fly; the flight model
  // starts at frame 2.
  if (n < 2) {
    park_on_carrier(plane, index_in_flight(plane));
    return 0;
  }
  if (n == 2) {
    fm_reinit(plane, 0);
    const uint16_t fm = at(plane, PLANE_FM);
    const uint16_t sp = dg_sp;
    const uint16_t v = stk_alloc(SVEC_SIZE);
    // The carrier's movement over the last frame, scaled to the flight model's units, becomes the
    // plane's starting velocity; otherwise the deck would slide away beneath it. The world
    // velocity is then turned into body axes with the carrier's orientation, which the plane
    // shares in heading.
    ldiff16(at(carrier, OBJ_POS), at(carrier, OBJ_PREV_POS), v);
    vec_map_timebase(v, v);
    vratio10(v, rd(0, KV_VEL_FACTOR), at(fm, FM_WORLD_VEL));
    vec_rotate(at(fm, FM_WORLD_VEL), obj_matrix_t(ds_rd16(at(carrier, OBJ_ORIENT))), at(fm, FM_BODY_VEL));
    dg_sp = sp;
    for (uint16_t i = 0; i < 3; ++i) ds_wr16(at(fm, FM_VEL_FRAC + 2u * i), 0x7FFF);
  }
  plane_fly(plane);
  const int32_t h = add32(rd(fmd_of(plane), FMD_GEAR_HEIGHT), deck);
  const bool over_deck = on_carrier_deck(carrier, at(plane, OBJ_POS)) != 0;
  if (park_is_player(plane)) {
    // Leaving the deck counts as well as rising above it, so a plane that drops off the edge also
    // goes on to the climb-out state.
    if (park_alt_of(plane) > h || !over_deck) park_enter(plane, KV_STATE_CLIMB_OUT);
    return 0;
  }
  // Applied after plane_fly, so that the computer pilot's run stays in line with the ship even if
  // it turns.
  ds_wr16(at(plane, OBJ_HEADING), ds_rd16(at(carrier, OBJ_HEADING)));
  const uint16_t sp = dg_sp;
  const uint16_t ahead = stk_alloc(LVEC_SIZE);
  // A copy is moved ahead, since lmove changes the point it is given and the plane itself must
  // stay put.
  for (uint16_t i = 0; i < LVEC_SIZE; ++i) ds_wr8(at(ahead, i), ds_rd8(at(plane, OBJ_POS + i)));
  lmove(ahead, CARRIER_LOOK_AHEAD, ds_rd16(at(plane, OBJ_HEADING)));
  const bool ahead_on_deck = on_carrier_deck(carrier, ahead) != 0;
  dg_sp = sp;
  // While there is still deck ahead, the altitude is pinned to standing height, so the plane can
  // neither lift off early nor sink in. Near the edge it is released, and the airborne test
  // applies only from then on.
  if (ahead_on_deck)
    ds_wr32(at(plane, OBJ_ALT), static_cast<uint32_t>(h));
  else if (park_alt_of(plane) > add32(h, AIRBORNE_MARGIN) || !over_deck)
    airborne(plane);
  return 0;
}
