// The camera routines of the outside views: the servos that glide the
// orbit camera's distance and angles, the orbit placements with their
// ground clamp, the trail ring that the simulation step fills and the
// trail camera replays, the free camera, and the weapon camera's take and
// release of a released weapon. The view update (views.cpp) picks among
// them through the camera-routine pointer.
#include <algorithm>
#include <cstdlib>

#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"
#include "flight/vcr_views.h"
#include "flight/views.h"
#include "sim/fmd_rec.h"
#include "sim/object_rec.h"
#include "sim/ordnance.h"
#include "world/fixed_math.h"
#include "world/flight_services.h"
#include "world/orient.h"
#include "world/vec_math.h"

namespace {

// Computes where the outside camera stands and how it is turned, writing VW_CAM_POS and
// VW_CAM_ANGLES from state kept in the data segment. The orbit routines start at the watched
// object's position, set the angles and then back off along the view direction, either gliding
// through the servos or, while panning, directly. The trail routine copies an entry of the ring
// that trail_record fills, and the free camera adds a motion vector prepared beforehand. Orbit
// values, servo targets and the motion must therefore be set before a routine runs. The routines
// are registered as code pointers during static initialisation so that view_update can call them
// through VW_CAM_FN.
constexpr uint16_t VCAM_LVEC_BYTES = 12;
constexpr uint16_t VCAM_ANGLES_BYTES = 6;
// Just short of a quarter turn (16384) downward, which puts the camera almost straight above the
// object.
constexpr int16_t VCAM_FLOOR_PITCH = -16000;

int16_t vcam_rd(uint16_t off) { return static_cast<int16_t>(ds_rd16(off)); }
void vcam_wr(uint16_t off, int32_t v) { ds_wr16(off, static_cast<uint16_t>(v)); }
uint16_t vcam_at(uint16_t base, uint16_t field) { return static_cast<uint16_t>(base + field); }
void vcam_copy(uint16_t dst, uint16_t src, uint16_t n) {
  for (uint16_t i = 0; i < n; ++i) ds_wr8(vcam_at(dst, i), ds_rd8(vcam_at(src, i)));
}

bool vcam_outside_ring(int16_t v) { return v < 0 || v >= VW_TRAIL_LEN; }

// The index must lie inside the ring. The offset is computed in 16 bits, so the table cannot run
// past its segment.
far_ptr vcam_trail(uint16_t table, int16_t i, uint16_t size) {
  return codeptr_far(uint32_t{VW_TRAIL_SEG} << 16 | static_cast<uint16_t>(table + size * static_cast<uint16_t>(i)));
}

void vcam_keep_altitude() {
  const uint16_t alt = VW_CAM_POS + 8;
  if (static_cast<int32_t>(ds_rd32(alt)) < VW_MIN_ALT) ds_wr32(alt, static_cast<uint32_t>(VW_MIN_ALT));
}

// The floor of the orbit camera around obj: 100 above sea level, or for a
// plane standing on the ground its own ground level (ground height plus
// gear height). A plane counts as standing when its altitude is not above
// that level.
int32_t vcam_floor(uint16_t obj) {
  const bool plane = (ds_rd16(vcam_at(obj, OBJ_CLASS)) & OBJ_DRAW_TYPE_MASK) == DRAW_PLANE &&
                     ds_rd8(vcam_at(obj, OBJ_KIND)) == KIND_PLANE;
  // Other objects leave here, before the plane-only fields for the ground height and flight model
  // are read.
  if (!plane) return VW_MIN_ALT;
  const uint16_t fmd = ds_rd16(vcam_at(obj, PLANE_FM + FM_FMD));
  const int32_t level = vcam_rd(vcam_at(obj, PLANE_GROUND_H)) + (fmd != 0 ? vcam_rd(vcam_at(fmd, FMD_GEAR_HEIGHT)) : 0);
  return static_cast<int32_t>(ds_rd32(vcam_at(obj, OBJ_ALT))) <= level ? level : VW_MIN_ALT;
}

// Limits the pitch so that the camera, distance behind the object along its view direction, does
// not sink below the floor. With the object 500 above the floor and a distance of 1000, the limit
// is the angle whose sine is 500 * 16384 / 1000 = 8192, one half. Pitches under the limit pass
// unchanged.
int16_t vcam_clamp_for(uint16_t obj, int16_t pitch, int16_t distance) {
  const int64_t h = int64_t{static_cast<int32_t>(ds_rd32(vcam_at(obj, OBJ_ALT)))} - vcam_floor(obj);
  // No pitch can reach the floor when the object is at least distance above it. Together with the
  // next test this also returns for a distance of 0 or less, so the division never sees one.
  if (h >= distance) return pitch;
  if (-int64_t{distance} >= h) return VCAM_FLOOR_PITCH;
  const auto limit = static_cast<int16_t>(asin16(ldiv_sat(static_cast<int32_t>(h * 16384), distance)));
  return pitch < limit ? pitch : limit;
}

// The trail, free and inside views do not orbit the target, and the weapon camera must not
// overwrite an object's remembered orbit.
bool vcam_store_allowed() {
  const int16_t v = vcam_rd(KV_CUR_VIEW);
  return v != VIEW_TRAIL && v != VIEW_FREE && vcam_rd(VW_INSIDE) == 0 && ds_rd8(VW_WCAM_ON) == 0;
}

// Sets the four servo targets, then lets orbit_servo_place take one step toward them, so the
// targets have to come first. Heading is relative to the object in both modes, while pitch follows
// the object only when relative is true. Sums wrap to 16 bits: 30000 + 10000 is stored as -25536,
// the same angle.
void vcam_orbit(bool relative) {
  const uint16_t obj = ds_rd16(KV_VIEW_TARGET);
  const int16_t dist = vcam_rd(VW_ORBIT_DIST);
  vcam_wr(vcam_at(VW_SERVO_DIST, SERVO_TARGET), dist);
  vcam_wr(vcam_at(VW_SERVO_ROLL, SERVO_TARGET), 0);
  vcam_wr(vcam_at(VW_SERVO_HEADING, SERVO_TARGET), vcam_rd(vcam_at(obj, OBJ_HEADING)) + vcam_rd(VW_ORBIT_HEADING));
  const int16_t pitch = relative ? static_cast<int16_t>(vcam_rd(vcam_at(obj, OBJ_PITCH)) + vcam_rd(VW_ORBIT_PITCH))
                                 : vcam_rd(VW_ORBIT_PITCH);
  vcam_wr(vcam_at(VW_SERVO_PITCH, SERVO_TARGET), vcam_clamp_for(obj, pitch, dist));
  orbit_servo_place(obj);
  if (!relative) vcam_keep_altitude();
  // What is remembered is the wanted orbit, not the servos' current values on the way to it.
  if (vcam_store_allowed()) orbit_store(obj);
}

}  // namespace

// ---- Servos ------------------------------------------------------------------------

void servo_init(uint16_t servo) {
  // Derives the limits from speed and shift. Speed 5000 with shift 2 gives an acceleration limit
  // of 1250, a step of 312 and a snap distance of 20000. The minimum of 1 keeps a slow servo from
  // having no acceleration at all.
  const int16_t speed = vcam_rd(vcam_at(servo, SERVO_SPEED));
  const uint8_t shift = ds_rd8(vcam_at(servo, SERVO_SHIFT)) & 15;
  const int16_t limit = std::max<int16_t>(static_cast<int16_t>(speed >> shift), 1);
  vcam_wr(vcam_at(servo, SERVO_ACC_LIMIT), limit);
  vcam_wr(vcam_at(servo, SERVO_ACC_STEP), std::max<int16_t>(static_cast<int16_t>(limit >> shift), 1));
  ds_wr16(vcam_at(servo, SERVO_SNAP), static_cast<uint16_t>(static_cast<uint16_t>(speed) << shift));
}

// Advances one servo by a frame and returns its new value. Far from the target, or while moving
// away from it, the velocity is built up through a ramped acceleration; near the target it becomes
// a fraction of the remaining distance, which eases the servo in.
int16_t servo_step(uint16_t servo) {
  const int16_t value = vcam_rd(vcam_at(servo, SERVO_VALUE));
  // The 16-bit cast picks the short way round: from 30000 to -30000 the difference is -60000,
  // which wraps to 5536.
  const auto d = static_cast<int16_t>(vcam_rd(vcam_at(servo, SERVO_TARGET)) - value);  // angles wrap
  int32_t vel = vcam_rd(vcam_at(servo, SERVO_VEL));
  const int32_t dist = std::abs(int32_t{d});
  const bool away = (vel > 0 && d < 0) || (vel < 0 && d > 0);
  if (!away && dist < ds_rd16(vcam_at(servo, SERVO_SNAP))) {
    // At the edge of the snap zone this equals about the full speed (20000 >> 2 = 5000), so the
    // velocity does not jump when the branches change over.
    vel = d >> (ds_rd8(vcam_at(servo, SERVO_SHIFT)) & 15);
    vcam_wr(vcam_at(servo, SERVO_ACC), 0);
  } else {
    const int16_t limit = vcam_rd(vcam_at(servo, SERVO_ACC_LIMIT));
    int32_t acc = vcam_rd(vcam_at(servo, SERVO_ACC));
    const int16_t step = vcam_rd(vcam_at(servo, SERVO_ACC_STEP));
    // The acceleration moves toward its limit by one step a call, from either side, since the
    // limit may have been lowered by a new servo_init.
    acc = acc < limit ? std::min<int32_t>(acc + step, limit) : std::max<int32_t>(acc - step, limit);
    vcam_wr(vcam_at(servo, SERVO_ACC), acc);
    vel += d >= 0 ? acc : -acc;
    const int32_t top = std::abs(int32_t{vcam_rd(vcam_at(servo, SERVO_SPEED))});
    vel = std::clamp<int32_t>(vel, -top, top);
    // Only motion toward the target is held to the remaining distance; motion away from it has to
    // be braked by the acceleration first.
    const bool heading_in = (vel > 0 && d > 0) || (vel < 0 && d < 0);
    if (heading_in) vel = std::clamp<int32_t>(vel, -dist, dist);
  }
  vcam_wr(vcam_at(servo, SERVO_VEL), vel);
  const auto next = static_cast<int16_t>(value + dt_scale(static_cast<int16_t>(vel)));
  vcam_wr(vcam_at(servo, SERVO_VALUE), next);
  return next;
}

// Puts each servo on its target at rest. The walk relies on the servo records lying back to back
// from VW_SERVO_DIST up to VW_FIRST_EVENT. Targets must already be set, so view_update runs the
// camera routine once before calling this.
void servos_snap() {
  for (uint16_t s = VW_SERVO_DIST; s < VW_FIRST_EVENT; s = vcam_at(s, SERVO_BYTES)) {
    vcam_wr(vcam_at(s, SERVO_VALUE), vcam_rd(vcam_at(s, SERVO_TARGET)));
    vcam_wr(vcam_at(s, SERVO_VEL), 0);
    vcam_wr(vcam_at(s, SERVO_ACC), 0);
  }
}

// ---- Orbit cameras -------------------------------------------------------------------

void orbit_servo_place(uint16_t obj) {
  vcam_copy(VW_CAM_POS, vcam_at(obj, OBJ_POS), VCAM_LVEC_BYTES);
  vcam_wr(VW_CAM_PITCH, servo_step(VW_SERVO_PITCH));
  vcam_wr(VW_CAM_ROLL, servo_step(VW_SERVO_ROLL));
  vcam_wr(VW_CAM_HEADING, servo_step(VW_SERVO_HEADING));
  const int16_t d = servo_step(VW_SERVO_DIST);
  // The angles must be written before this, because they give the direction in which the camera is
  // moved back from the object.
  dir_scaled(VW_CAM_POS, VW_CAM_ANGLES, static_cast<int16_t>(-d));
}

int16_t orbit_ground_clamp(int16_t pitch, int16_t distance) {
  return vcam_clamp_for(ds_rd16(KV_VIEW_TARGET), pitch, distance);
}

// Places the camera at once, without the servos. The clamped pitch is written back, so panning
// against the ground does not pile up an angle that would have to be undone first.
void orbit_place_around(uint16_t obj) {
  const int16_t dist = vcam_rd(VW_ORBIT_DIST);
  const int16_t pitch = vcam_clamp_for(obj, vcam_rd(VW_ORBIT_PITCH), dist);
  vcam_wr(VW_ORBIT_PITCH, pitch);
  vcam_copy(VW_CAM_POS, vcam_at(obj, OBJ_POS), VCAM_LVEC_BYTES);
  vcam_wr(VW_CAM_PITCH, pitch);
  vcam_wr(VW_CAM_ROLL, 0);
  vcam_wr(VW_CAM_HEADING, vcam_rd(VW_ORBIT_HEADING) + vcam_rd(vcam_at(obj, OBJ_HEADING)));
  dir_scaled(VW_CAM_POS, VW_CAM_ANGLES, static_cast<int16_t>(-dist));
}

void orbit_store(uint16_t obj) {
  const uint16_t rec = ds_rd16(vcam_at(obj, OBJ_VIEW));
  // An object without an orbit record simply has nothing remembered.
  if (rec == 0) return;
  vcam_wr(vcam_at(rec, VIEW_PITCH), vcam_rd(VW_ORBIT_PITCH));
  vcam_wr(vcam_at(rec, VIEW_HEADING), vcam_rd(VW_ORBIT_HEADING));
  vcam_wr(vcam_at(rec, VIEW_DISTANCE), vcam_rd(VW_ORBIT_DIST));
}

void orbit_pan_frame() {
  const int16_t v = vcam_rd(KV_CUR_VIEW);
  // These views have no orbit target of their own, so the pan goes round the player's plane and is
  // not stored.
  const bool own = v == VIEW_TRAIL || v == VIEW_FREE || vcam_rd(VW_INSIDE) != 0;
  const uint16_t obj = own ? ds_rd16(KV_PLAYER_PLANE) : ds_rd16(KV_VIEW_TARGET);
  orbit_place_around(obj);
  if (!own) orbit_store(obj);
}

void orbit_frame_rel() { vcam_orbit(true); }
void orbit_frame_abs() { vcam_orbit(false); }

// The cockpit views 1-5: the 3D view rides the cockpit's eye again (the
// view direction comes from view_set_head).
void cam_attach_target() {
  const uint16_t view = ds_rd16(VW_SAVED_VIEW);
  // The saved pair is taken by view_update when it leaves the state in which no camera routine is
  // set.
  if (view != 0) ds_wr16(vcam_at(view, 2), ds_rd16(VW_SAVED_EYE));
}

// ---- Trail and free cameras ------------------------------------------------------------

void trail_record(uint16_t obj) {
  int16_t w = vcam_rd(VW_TRAIL_WRITE);
  // The index moves before the entry is written, so it names the newest entry. An index outside
  // the ring restarts at 0.
  w = vcam_outside_ring(w) ? 0 : static_cast<int16_t>((w + 1) % VW_TRAIL_LEN);
  vcam_wr(VW_TRAIL_WRITE, w);
  const far_ptr pos = vcam_trail(VW_TRAIL_POS, w, VCAM_LVEC_BYTES);
  const far_ptr ang = vcam_trail(VW_TRAIL_ANGLES, w, VCAM_ANGLES_BYTES);
  for (uint16_t i = 0; i < VCAM_LVEC_BYTES; ++i) far_wr8(far_add(pos, i), ds_rd8(vcam_at(obj, OBJ_POS + i)));
  for (uint16_t i = 0; i < VCAM_ANGLES_BYTES; ++i) far_wr8(far_add(ang, i), ds_rd8(vcam_at(obj, OBJ_ANGLES + i)));
  // The replay index keeps the delay behind the write index, catching up
  // at most two entries a step.
  int16_t r = vcam_rd(VW_TRAIL_REPLAY);
  if (vcam_outside_ring(r)) r = w;
  // The second modulo keeps the gap positive across the wrap: write index 1 and replay index
  // VW_TRAIL_LEN - 2 are 3 apart.
  const int behind = ((w - r) % VW_TRAIL_LEN + VW_TRAIL_LEN) % VW_TRAIL_LEN;
  const int excess = behind - vcam_rd(VW_TRAIL_DELAY);
  // With a delay of 24, a gap of 28 has an excess of 4, so the replay index moves on by 2 and
  // closes the rest in later steps.
  if (excess > 0) r = static_cast<int16_t>((r + std::min(excess, 2)) % VW_TRAIL_LEN);
  vcam_wr(VW_TRAIL_REPLAY, r);
}

void trail_frame() {
  int16_t r = vcam_rd(VW_TRAIL_REPLAY);
  if (vcam_outside_ring(r)) r = 0;
  const far_ptr pos = vcam_trail(VW_TRAIL_POS, r, VCAM_LVEC_BYTES);
  const far_ptr ang = vcam_trail(VW_TRAIL_ANGLES, r, VCAM_ANGLES_BYTES);
  for (uint16_t i = 0; i < VCAM_LVEC_BYTES; ++i) ds_wr8(vcam_at(VW_CAM_POS, i), far_rd8(far_add(pos, i)));
  for (uint16_t i = 0; i < VCAM_ANGLES_BYTES; ++i) ds_wr8(vcam_at(VW_CAM_ANGLES, i), far_rd8(far_add(ang, i)));
}

void freecam_frame() {
  vcam_wr(VW_CAM_ROLL, 0);
  // VW_MOTION is this frame's movement, and view_update renews it before the routine runs.
  ladd(VW_CAM_POS, VW_MOTION);
  vcam_keep_altitude();
}

// ---- Weapon camera ----------------------------------------------------------------------

void wcam_note_weapon(far_ptr item) {
  ds_wr32(KV_WCAM_LAST_WEAPON, item);
  ds_wr32(KV_WCAM_RELEASE_TIME, ds_rd32(KV_SIM_TIME));
}

// Claims the last released weapon for the camera and returns a near copy of it, or 0 when there is
// none, it is older than WCAM_MAX_AGE or it is already watched. The copy lets the orbit routines,
// which take near offsets, follow an item held at a far address.
uint16_t wcam_object() {
  const far_ptr item = ds_rd32(KV_WCAM_LAST_WEAPON);
  if (item == 0) return 0;
  if (ds_rd32(KV_SIM_TIME) - ds_rd32(KV_WCAM_RELEASE_TIME) > WCAM_MAX_AGE) return 0;
  const uint16_t flags = far_rd16(far_add(item, WITEM_FLAGS));
  if ((flags & WITEM_WATCHED) != 0) return 0;
  far_wr16(far_add(item, WITEM_FLAGS), static_cast<uint16_t>(flags | WITEM_WATCHED));
  for (uint16_t i = 0; i < VW_WCOPY_HEAD_BYTES; ++i) ds_wr8(vcam_at(VW_WCOPY, i), far_rd8(far_add(item, i)));
  // Set after the copy so that the item's bytes cannot replace it: the copy has an orbit record of
  // its own.
  ds_wr16(vcam_at(VW_WCOPY, OBJ_VIEW), VW_WCOPY_ORBIT);
  ds_wr8(vcam_at(VW_WCOPY, VW_WCOPY_SPARE), 0);
  // Keeps only the bits set in both words: 5 and 4 leave 4. The current word then starts again
  // from 0.
  ds_wr32(vcam_at(VW_WCOPY, OBJ_BITS_LAST),
          ds_rd32(vcam_at(VW_WCOPY, OBJ_BITS_LAST)) & ds_rd32(vcam_at(VW_WCOPY, OBJ_BITS_NOW)));
  ds_wr32(vcam_at(VW_WCOPY, OBJ_BITS_NOW), 0);
  ds_wr32(KV_WCAM_FOLLOWED, item);
  return VW_WCOPY;
}

void wcam_release() {
  // Clears bit 15 of the followed item's flags and forgets the item. A second call finds 0 and
  // touches no flags.
  const far_ptr item = ds_rd32(KV_WCAM_FOLLOWED);
  if (item != 0) far_wr16(far_add(item, WITEM_FLAGS), far_rd16(far_add(item, WITEM_FLAGS)) & 0x7FFF);
  ds_wr32(KV_WCAM_FOLLOWED, 0);
  ds_wr8(vcam_at(VW_WCOPY, VW_WCOPY_SPARE), 0);
}

int16_t wcam_is_active() { return ds_rd8(VW_WCAM_ON); }

// Each address used with vws_set_fn in view_update needs its entry here, because the routine is
// looked up by that address. The result is the number of entries.
int views_codeptrs() {
  codeptr_register(PROG_KV, VW_FN_ORBIT_PAN, codeptr_thunk<orbit_pan_frame>);
  codeptr_register(PROG_KV, VW_FN_ORBIT_REL, codeptr_thunk<orbit_frame_rel>);
  codeptr_register(PROG_KV, VW_FN_ORBIT_ABS, codeptr_thunk<orbit_frame_abs>);
  codeptr_register(PROG_KV, VW_FN_ATTACH, codeptr_thunk<cam_attach_target>);
  codeptr_register(PROG_KV, VW_FN_TRAIL, codeptr_thunk<trail_frame>);
  codeptr_register(PROG_KV, VW_FN_FREECAM, codeptr_thunk<freecam_frame>);
  return 6;
}

namespace {
[[maybe_unused]] const int views_codeptrs_registered = views_codeptrs();
}  // namespace
