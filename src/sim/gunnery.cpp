// Gunnery: aim, rating and fire of every plane's guns, the player's threat
// update, the hit counter and the nearest-enemy queries.
#include "sim/gunnery.h"

#include "core/mem.h"
#include "core/wrap.h"
#include "sim/alert.h"
#include "sim/attack_plan.h"
#include "sim/brain_exec.h"
#include "sim/dogfight_geom.h"
#include "sim/elements.h"
#include "sim/fields.h"
#include "sim/flight_calls.h"
#include "sim/guns.h"
#include "sim/guns_load.h"
#include "sim/object_rec.h"
#include "sim/pilots.h"
#include "sim/plane_fly.h"
#include "sim/shell_calls.h"
#include "sim/sight.h"
#include "sim/tactics.h"
#include "sim/targets.h"
#include "sim/waypoints.h"
#include "world/fixed_math.h"
#include "world/flight_services.h"
#include "world/matrix.h"
#include "world/orient.h"
#include "world/vec_math.h"

using namespace fields;

namespace {

// Once a pass, all_gunnery takes each plane that has a target from aim to shot. gun_solution
// supplies the lead angles and the gun that bears, shot_quality decides between no shot, a clean
// one and a scattered one, and ai_fire passes the shot on to gun_fire. aim_solution builds its
// answer in the shared record at KV_AIM, which the next call overwrites, so gun_solution copies it
// into the plane, where it holds until all_gunnery clears the cached bit. The burst countdown and
// the hold bit are shared by these three functions and must change together.
constexpr uint16_t ANG_SIZE = ANGLES3_SIZE;
constexpr uint16_t ZONE_SIZE = 8;  // two pitch bounds, heading low and high
constexpr uint16_t GUNN_RADIO_RECORD_BYTES = 24;
constexpr uint16_t GUNN_RADIO_PLANE = 22;
constexpr uint8_t AI_CLASS_BOMBER = 3;
constexpr int16_t SHOT_TEST_OBJECTS = 50;
constexpr int16_t UNSKILLED_DROP = 100;  // gunners aiming at the player with realism byte 0
// The crossing manoeuvre's aim: accuracy x 75 >> 7.
constexpr int16_t CROSSED_MUL = 75;
// 75 / 128 is about 0.59, so an accuracy of 200 becomes 15000 >> 7 = 117.
constexpr unsigned CROSSED_SHIFT = 7;
// The tail test's windows.
constexpr uint32_t TAIL_NEAR = 300, TAIL_FAR = 6999;
constexpr int16_t GUNN_TAIL_PITCH_LO = -2800, GUNN_TAIL_PITCH_HI = 2799;
constexpr int16_t TAIL_HEADING_LO = -4000, TAIL_HEADING_HI = 3999;
constexpr uint16_t SCATTER_MASK = 0x7F;
constexpr uint16_t QUALITY_MASK = 0xFF;
constexpr uint32_t ERR_LIMIT = 256;

void gunn_or8(uint16_t off, uint8_t bits) { ds_wr8(off, static_cast<uint8_t>(ds_rd8(off) | bits)); }
void clear8(uint16_t off, uint8_t bits) { ds_wr8(off, static_cast<uint8_t>(ds_rd8(off) & ~bits)); }
bool has8(uint16_t off, uint8_t bits) { return (ds_rd8(off) & bits) != 0; }

uint16_t gunn_player() { return ds_rd16(KV_PLAYER_PLANE); }
uint8_t gunn_ai_class(uint16_t plane) { return ds_rd8(at(plane_aircraft_rec(plane), AIRCRAFT_AI_CLASS)); }

bool has_a(uint16_t flags) { return (flags & (GUNS_A_SINGLE | GUNS_A_PAIR)) != 0; }
bool has_b(uint16_t flags) { return (flags & (GUNS_B_SINGLE | GUNS_B_PAIR)) != 0; }

// An angle difference >> 4 as the solution's byte: 80h outside -126..125.
uint8_t err_byte(int16_t diff) {
  // A difference of 2015 gives 125 and is kept, while 2016 gives 126 and becomes the marker. No
  // kept value can be mistaken for the marker, since -126 is stored as 82h.
  const int16_t v = sar16(diff, 4);
  return v < -126 || v > 125 ? AIM_NO_ERR : static_cast<uint8_t>(v);
}

// lvec out = lvec a + svec v sign-extended.
void lvec_plus(uint16_t out, uint16_t a, uint16_t v) {
  // The strides differ because a holds three 32-bit components and v three 16-bit ones.
  for (uint16_t i = 0; i < 3; ++i)
    ds_wr32(at(out, 4u * i), static_cast<uint32_t>(add32(rd32(at(a, 4u * i)), rd(at(v, 2u * i)))));
}

// The pitch and heading of angles3 a minus the plane's.
int16_t rel_pitch(uint16_t a, uint16_t plane) { return sub16(rd(at(a, ANG_PITCH)), rd(at(plane, OBJ_PITCH))); }
int16_t rel_heading(uint16_t a, uint16_t plane) { return sub16(rd(at(a, ANG_HEADING)), rd(at(plane, OBJ_HEADING))); }

// One gun-list entry considered by the aim: its muzzle m, distance d to
// the target below AIM_RANGE. Fills the solution; true when the lead point
// lies in the entry's cone.
bool aim_entry(uint16_t p, uint16_t t, uint16_t record, uint16_t m, uint32_t d, int16_t gun) {
  StackMark mark;
  const uint16_t lead = stk_alloc(LVEC_SIZE), lead_dir = stk_alloc(ANG_SIZE), true_dir = stk_alloc(ANG_SIZE);
  const uint16_t m_next = stk_alloc(LVEC_SIZE), lead_next = stk_alloc(LVEC_SIZE), ahead = stk_alloc(ANG_SIZE);
  const uint16_t body = stk_alloc(ANG_SIZE), zone = stk_alloc(ZONE_SIZE);
  // Both are displacement vectors of 16-bit components. The lead uses the target's alone, and the
  // shooter's comes in only for the steering angles further down.
  const uint16_t t_vel = at(t, PLANE_FM + FM_WORLD_DISP), p_vel = at(p, PLANE_FM + FM_WORLD_DISP);
  // The lead point: where the target will be after the bullet's flight.
  const int16_t speed = gun_type_speed(record);
  // The flight time is estimated once, from the distance to where the target is now, and is not
  // refined for the lead point.
  for (uint16_t i = 0; i < 3; ++i) {
    // The offset is distance x displacement / bullet speed: at distance 6000, displacement 40 and
    // speed 300 it is 240000 / 300 = 800. The cast of d to 16 bits loses nothing because
    // aim_solution passes only distances below 15000.
    const int16_t off = ldiv_sat(imul16x16(s16(d), rd(at(t_vel, 2u * i))), speed);
    ds_wr32(at(lead, 4u * i), static_cast<uint32_t>(add32(rd32(at(t, OBJ_POS + 4u * i)), off)));
  }
  // The distance kept in the solution is the one to the lead point, not d, so shot_quality rates
  // the range the bullet has to cover.
  const uint32_t dist = angles_to(lead_dir, lead, m);
  angles_to(true_dir, at(t, OBJ_POS), m);
  ds_wr32(at(KV_AIM, AIM_DIST), dist);
  // These are plain angle differences against the plane's pitch and heading. all_gunnery adds the
  // plane's own angles back before it fires.
  ds_wr16(at(KV_AIM, AIM_PITCH), u16(rel_pitch(lead_dir, p)));
  ds_wr16(at(KV_AIM, AIM_HEADING), u16(rel_heading(lead_dir, p)));
  ds_wr16(at(KV_AIM, AIM_GUN), u16(gun));
  // The error is the angle between target and lead point as seen from the muzzle. It grows with
  // the target's crossing motion, and shot_quality lowers the rating for it.
  ds_wr8(at(KV_AIM, AIM_PITCH_ERR), err_byte(sub16(rd(at(true_dir, ANG_PITCH)), rd(at(lead_dir, ANG_PITCH)))));
  ds_wr8(at(KV_AIM, AIM_HEADING_ERR), err_byte(sub16(rd(at(true_dir, ANG_HEADING)), rd(at(lead_dir, ANG_HEADING)))));
  // Steering aids: the same direction one frame ahead for both planes.
  lvec_plus(m_next, m, p_vel);
  lvec_plus(lead_next, lead, t_vel);
  angles_to(ahead, lead_next, m_next);
  ds_wr16(at(p, PLANE_LEAD_PITCH), u16(rel_pitch(ahead, p)));
  ds_wr16(at(p, PLANE_LEAD_HEADING), u16(rel_heading(ahead, p)));
  // The entry's cone about its centre, in the plane's body frame.
  const int16_t cp = rd(at(record, GUN_BORE_PITCH)), ch = rd(at(record, GUN_BORE_HEADING));
  const int16_t hp = rd(at(record, GUN_ARC_PITCH)), hh = rd(at(record, GUN_ARC_HEADING));
  // The four words are low pitch, high pitch, low heading and high heading. A bore pitch of 1000
  // with an arc of 500 gives 500 to 1500, so the arc is a half width.
  ds_wr16(zone, u16(sub16(cp, hp)));
  ds_wr16(at(zone, 2), u16(add16(cp, hp)));
  ds_wr16(at(zone, 4), u16(sub16(ch, hh)));
  ds_wr16(at(zone, 6), u16(add16(ch, hh)));
  // The test needs the whole orientation, because a banked plane carries its cone round with it.
  // The relative angles stored above leave roll out and would not do here.
  body_angles(body, lead, m, ds_rd16(at(p, OBJ_ORIENT)));
  return in_cone(body, zone) != 0;
}

}  // namespace

// Entries are tried in list order and the first one whose cone holds the lead point wins, so the
// order of the gun list is the order of preference. When no entry is within range, plain bearings
// to the target replace the lead, and the steering fields of the plane are filled on that path
// too.
uint16_t aim_solution(uint16_t p, uint16_t t) {
  StackMark mark;
  const uint16_t m = stk_alloc(LVEC_SIZE), off = stk_alloc(ANG_SIZE);
  const uint16_t list = ds_rd16(at(p, OBJ_GUN_LIST)), state = ds_rd16(at(p, OBJ_GUN_STATE));
  const uint16_t flags = ds_rd16(at(list, GUNS_FLAGS));
  // The number of fixed group records, 0 to 2. They stand before the stations in the list, so an
  // index below v is a group and one from v on is a station.
  const int16_t v = static_cast<int16_t>((has_a(flags) ? 1 : 0) + (has_b(flags) ? 1 : 0));
  const int16_t n = rd(at(list, GUNS_COUNT));
  const uint16_t t_pos = at(t, OBJ_POS), p_pos = at(p, OBJ_POS);
  bool in_range = false;
  for (int16_t i = 0; i < n; ++i) {
    const uint16_t record = at(list, GUNS_RECORDS + uint32_t(i) * GUN_REC_SIZE);
    if (i < v) {
      // Of the fixed groups only the first is aimed, never the player's.
      if (i != 0 || p == gunn_player() || has8(at(p, OBJ_FLAGS27), OBJ27_FIXED_EMPTY)) continue;
      // The fixed guns are aimed from the plane's position itself, without a muzzle offset.
      for (uint16_t k = 0; k < LVEC_SIZE; k += 4) ds_wr32(at(m, k), ds_rd32(at(p_pos, k)));
    } else {
      if (ds_rd16(at(state, uint32_t(i) * GST_SIZE + GST_ROUNDS)) == 0) continue;
      // The muzzle offset is given in the plane's own frame, so it is turned by the orientation
      // matrix before it is added to the world position.
      vec_rotate(at(record, GUN_MUZZLE), at(obj_matrix(ds_rd16(at(p, OBJ_ORIENT))), ORIENT_MAT), off);
      lvec_plus(m, p_pos, off);
    }
    const uint32_t d = ldist3(m, t_pos);
    // An entry beyond range leaves KV_AIM untouched, which is why in_range is set only after this
    // test.
    if (d >= static_cast<uint32_t>(AIM_RANGE)) continue;
    in_range = true;
    // Stations are numbered from 1: with two groups, entry 3 is station 3 - 2 + 1 = 2. The number
    // 0 stands for the fixed guns.
    if (aim_entry(p, t, record, m, d, i < v ? int16_t{0} : static_cast<int16_t>(i - v + 1))) return KV_AIM;
  }
  if (in_range) {
    // No gun bears: the last entry's values stay.
    ds_wr16(at(KV_AIM, AIM_GUN), u16(AIM_NONE));
    return KV_AIM;
  }
  // From here on aim_entry has not run in this call, so every field of the solution must be
  // written, or values of an earlier plane would remain.
  const int32_t dist = static_cast<int32_t>(ldist2(p_pos, t_pos));
  const int16_t pitch = sub16(bearing32(sub32(rd32(at(p, OBJ_ALT)), rd32(at(t, OBJ_ALT))), dist), rd(at(p, OBJ_PITCH)));
  const int16_t heading = sub16(bearing32(sub32(rd32(at(t, OBJ_X)), rd32(at(p, OBJ_X))),
                                          sub32(rd32(at(t, OBJ_Y)), rd32(at(p, OBJ_Y)))),
                                rd(at(p, OBJ_HEADING)));
  ds_wr16(at(KV_AIM, AIM_GUN), u16(AIM_NONE));
  // With no lead there is no error to measure, so both bytes take the marker.
  ds_wr8(at(KV_AIM, AIM_PITCH_ERR), AIM_NO_ERR);
  ds_wr8(at(KV_AIM, AIM_HEADING_ERR), AIM_NO_ERR);
  ds_wr16(at(KV_AIM, AIM_PITCH), u16(pitch));
  ds_wr16(at(KV_AIM, AIM_HEADING), u16(heading));
  ds_wr32(at(KV_AIM, AIM_DIST), static_cast<uint32_t>(dist));
  // Without a lead the steering aids get the direct bearing, so the plane can still turn toward a
  // distant target.
  ds_wr16(at(p, PLANE_LEAD_PITCH), u16(pitch));
  ds_wr16(at(p, PLANE_LEAD_HEADING), u16(heading));
  return KV_AIM;
}

// The cached bit decides whether the aim is worked out again, so a target changed after the first
// call does not show until the bit is cleared. The plane must have a target when a new solution is
// needed; all_gunnery tests for that before it calls.
uint16_t gun_solution(uint16_t p) {
  const uint16_t cached = at(p, PLANE_AIM);
  if (has8(at(p, OBJ_FLAGS26), OBJ26_AIM_CACHED)) return cached;
  const uint16_t s = aim_solution(p, ds_rd16(at(p, PLANE_TARGET)));
  // Read before the copy below overwrites it; afterwards the comparison could not detect a change
  // of gun.
  const uint16_t before = ds_rd16(at(cached, AIM_GUN));
  for (uint16_t i = 0; i < AIM_SIZE; ++i) ds_wr8(at(cached, i), ds_rd8(at(s, i)));
  gunn_or8(at(p, OBJ_FLAGS26), OBJ26_AIM_CACHED);
  if (ds_rd16(at(cached, AIM_GUN)) != before) {
    // Another gun bears: its gunner waits for a fresh burst.
    ds_wr16(at(p, PLANE_BURST), 0);
    // A set hold bit with a zero countdown is the state in which ai_fire draws a new burst length,
    // so the new gun does not take over the rest of the old one's burst.
    gunn_or8(at(p, OBJ_FLAGS31), OBJ31_HOLD_FIRE);
  }
  return cached;
}

// Distance and angle error are taken off the accuracy. Accuracy 300 at distance 1600 with a
// combined error of 25 leaves 300 - 100 - 100 = 100. If that is below least there is no shot;
// otherwise a draw of 0 to 255 below 100 gives a clean shot and any other a scattered one.
int16_t shot_quality(uint16_t s, int16_t accuracy, int16_t least) {
  // The marker counts as 128, more than any measured error, which is at most 126.
  auto mag = [](uint8_t b) { return static_cast<uint32_t>(b == AIM_NO_ERR ? 128 : (static_cast<int8_t>(b) < 0 ? -static_cast<int8_t>(b) : b)); };
  const uint32_t m = ldist2v(mag(ds_rd8(at(s, AIM_PITCH_ERR))), mag(ds_rd8(at(s, AIM_HEADING_ERR))));
  const int32_t dist = rd32(at(s, AIM_DIST));
  if (m >= ERR_LIMIT || dist > SHOT_RANGE) return 0;
  const int16_t e = sub16(accuracy, add16(static_cast<int32_t>(sar32(dist, 4)), static_cast<int32_t>(4 * m)));
  if (e < least) return 0;
  return static_cast<int16_t>(swb_rng() & QUALITY_MASK) < e ? 1 : 2;
}

// Stations fire in bursts governed by the hold bit and PLANE_BURST. The fixed guns skip that
// logic, and chance decides which groups join in.
void ai_fire(uint16_t p, int16_t gun, uint16_t angles, int32_t, int16_t scattered) {
  gunn_or8(at(p, OBJ_BITS_LAST), BITS_FIRED);
  gunn_or8(at(p, OBJ_BITS_NOW), BITS_FIRED);
  StackMark mark;
  const uint16_t shot = stk_alloc(SHOT_SIZE);
  ds_wr16(at(shot, SHOT_OWNER), p);
  ds_wr16(at(shot, SHOT_EVICT), u16(SHOT_EVICT_AI));
  // bullet_spawn copies this count into the bullet, so a scattered bullet starts with 0 and a
  // clean one with 50.
  ds_wr16(at(shot, SHOT_TEST), u16(scattered != 0 ? 0 : SHOT_TEST_OBJECTS));
  if (gun >= 1) {
    if (has8(at(p, OBJ_FLAGS31), OBJ31_HOLD_FIRE)) {
      // The pause still runs, so nothing is fired. Once it has reached 0 a burst of 1500 to 2523
      // starts, and this very call already fires.
      if (ds_rd16(at(p, PLANE_BURST)) != 0) return;
      ds_wr16(at(p, PLANE_BURST), u16(BURST_BASE + (swb_rng() & BURST_MASK)));
      clear8(at(p, OBJ_FLAGS31), OBJ31_HOLD_FIRE);
    }
    gun_fire(add16(FIRE_BOTH, gun), p, angles, shot);
    return;
  }
  // The draw is 0 to 1023 and wild means it exceeds the accuracy. With accuracy 200 that is so for
  // 823 of the 1024 draws, and then a scattered shot uses both groups and a clean one group A
  // alone.
  const uint16_t r = swb_rng() & BURST_MASK;
  const int16_t wild = rd(at(plane_pilot(p), PP_GUN_ACCURACY)) < static_cast<int16_t>(r) ? 1 : 0;
  const uint8_t spawned = gun_fire(scattered == wild ? FIRE_BOTH : FIRE_A, p, angles, shot);
  // Tested only after a bullet has left, as that is when the last rounds can go. From then on
  // aim_solution passes over the fixed guns.
  if (spawned != 0 && fixed_guns_loaded(p) == 0) gunn_or8(at(p, OBJ_FLAGS27), OBJ27_FIXED_EMPTY);
}

void all_gunnery() {
  if (ds_rd8(KV_MISSION_KIND) == MISSION_NO_GUNNERY) return;
  const int16_t n = rd(KV_PLANE_COUNT);
  const uint16_t planes = ds_rd16(KV_PLANE_LIST);
  const uint16_t me = gunn_player();
  for (int16_t i = 0; i < n; ++i) {
    const uint16_t p = ds_rd16(at(planes, 2u * uint32_t(i)));
    // Cleared ahead of the skips below, so planes that do not shoot get a fresh solution as well
    // when one is next asked for.
    clear8(at(p, OBJ_FLAGS26), OBJ26_AIM_CACHED);
    // The player fires the fixed guns by hand; the plane takes part here only for the gunners at
    // its stations.
    if (p == me && turret_count(p) == 0) continue;
    const uint16_t t = ds_rd16(at(p, PLANE_TARGET));
    if (plane_is_down(p) != 0 || t == 0) continue;
    // This comes before the burst test because a change of gun sets the hold bit and zeroes the
    // countdown, which must not be taken for the end of a burst.
    const uint16_t s = gun_solution(p);
    if (timer16_dec(at(p, PLANE_BURST)) == 0 && !has8(at(p, OBJ_FLAGS31), OBJ31_HOLD_FIRE)) {
      // The countdown serves bursts and pauses in turn, and the hold bit tells which one runs.
      // This pause lasts 5000 to 9095.
      ds_wr16(at(p, PLANE_BURST), u16(PAUSE_BASE + (swb_rng() & PAUSE_MASK)));
      gunn_or8(at(p, OBJ_FLAGS31), OBJ31_HOLD_FIRE);
    }
    const int16_t gun = rd(at(s, AIM_GUN));
    if (gun < 0 || ds_rd8(at(s, AIM_PITCH_ERR)) == AIM_NO_ERR) continue;
    int16_t accuracy = 0, least = 0;
    if (gun >= 1) {
      const bool c3 = gunn_ai_class(p) == AI_CLASS_BOMBER;
      accuracy = rd(c3 ? KV_GUNNER_ACCURACY_C3 : KV_GUNNER_ACCURACY);
      least = rd(c3 ? KV_GUNNER_LEAST_C3 : KV_GUNNER_LEAST);
      if (t == me && ds_rd8(KV_REALISM_AI) == 0) {
        // Lowering accuracy and least by the same 100 keeps the limit at which a shot is refused
        // where it was, but makes the clean draw rarer. Such gunners shoot at the player just as
        // often and scatter more.
        accuracy = sub16(accuracy, UNSKILLED_DROP);
        least = sub16(least, UNSKILLED_DROP);
      }
    } else {
      const uint16_t pilot = plane_pilot(p);
      accuracy = rd(at(pilot, PP_GUN_ACCURACY));
      // Only the accuracy is scaled, not the least rating, so a crossing mate makes the pilot hold
      // back shots as well as scatter more.
      if (has8(at(p, OBJ_NEAR_BITS), BITS_CROSSED))
        accuracy = static_cast<int16_t>(sar32(imul16x16(accuracy, CROSSED_MUL), CROSSED_SHIFT));
      least = rd(at(pilot, PP_LEAST_SHOT));
    }
    const int16_t r = shot_quality(s, accuracy, least);
    if (r == 0) continue;
    StackMark mark;
    const uint16_t angles = stk_alloc(ANG_SIZE);
    int16_t pitch = rd(at(s, AIM_PITCH)), heading = rd(at(s, AIM_HEADING));
    const int16_t scattered = r == 2 ? 1 : 0;
    if (scattered != 0) {
      // Both toward zero by a draw each: the scattered shot falls short of the lead.
      const auto r1 = static_cast<int16_t>(swb_rng() & SCATTER_MASK);
      const auto r2 = static_cast<int16_t>(swb_rng() & SCATTER_MASK);
      // A draw of 0 to 127 can carry a small angle past zero: pitch 50 with a draw of 80 ends at
      // -30.
      pitch = pitch < 0 ? add16(pitch, r1) : sub16(pitch, r1);
      heading = heading < 0 ? add16(heading, r2) : sub16(heading, r2);
    }
    // The solution is relative to the plane, while gun_fire takes world angles, so the plane's own
    // pitch and heading are added back.
    ds_wr16(at(angles, ANG_PITCH), u16(add16(pitch, rd(at(p, OBJ_PITCH)))));
    ds_wr16(at(angles, ANG_ROLL), ds_rd16(at(p, OBJ_ROLL)));
    ds_wr16(at(angles, ANG_HEADING), u16(add16(heading, rd(at(p, OBJ_HEADING)))));
    // The target is marked once the shot is rated, ahead of the ammunition and burst tests, so it
    // can react even if no bullet leaves.
    gunn_or8(at(t, OBJ_NEAR_BITS), BITS_SHOT_AT);
    gunn_or8(at(t, OBJ_BITS_NOW + 1), BITS_SHOT_AT);
    // The countdown stands first so that it runs on for shots at other targets too; behind the
    // other tests it would move only when the player is the target.
    if (timer16_dec(KV_FIRE_WARNING) == 0 && t == me && ds_rd8(KV_REALISM_WARN) == 0) {
      ds_wr16(KV_FIRE_WARNING, u16(FIRE_WARNING_PERIOD));
      shell_calls().msg_show(shell_calls().str(MSG_GROUP, MSG_FIRED_AT), 1, 0);
    }
    const bool fighter = is_pure_fighter(p) != 0;
    if (fighter && fixed_guns_loaded(p) == 0) continue;
    ai_fire(p, gun, angles, rd32(at(s, AIM_DIST)), scattered);
    // A station count of 0 would also read as empty here, but a player without stations was
    // skipped at the top of the loop. The told bit keeps the message from repeating.
    if (p == me && !has8(at(p, OBJ_FLAGS30), OBJ30_TOLD_STATION) && station_first(at(p, OBJ_GUN_LIST)) == 0) {
      gunn_or8(at(p, OBJ_FLAGS30), OBJ30_TOLD_STATION);
      shell_calls().msg_show(shell_calls().str(MSG_GROUP, MSG_STATION_EMPTY), 3,
                             shell_calls().str(TEXT_GROUP, TEXT_STATION));
    }
    // The guns were loaded just before ai_fire, so this holds only in the pass that used up the
    // last rounds, and the radio call is not repeated in later passes.
    if (fighter && fixed_guns_loaded(p) == 0 && ds_rd16(at(p, OBJ_FLIGHT)) == ds_rd16(at(me, OBJ_FLIGHT)) &&
        plane_in_formation(me) != 0) {
      const uint16_t rec = stk_alloc(GUNN_RADIO_RECORD_BYTES);
      for (uint16_t k = 0; k < GUNN_RADIO_RECORD_BYTES; ++k) ds_wr8(at(rec, k), 0);
      ds_wr16(at(rec, GUNN_RADIO_PLANE), p);
      flight_calls().radio_queue7(RADIO_GUNS_EMPTY, rec, 0);
    }
  }
}

// A player in a pure fighter without stations gets the nearest enemy as target and alerts it even
// when not behind it. Other planes matter to the enemy only from its tail.
void player_threat_update(uint16_t w) {
  StackMark mark;
  const uint16_t dist = stk_alloc(4);
  const uint16_t o = nearest_enemy(w, dist);
  if (o == 0 || rd32(dist) > THREAT_RANGE) return;
  const uint16_t dir = stk_alloc(ANG_SIZE);
  angles_to(dir, at(o, OBJ_POS), at(w, OBJ_POS));
  const bool tail = on_tail(w, o, dir) != 0;
  if (turret_count(w) == 0 && is_pure_fighter(w) != 0) {
    ds_wr16(at(w, PLANE_TARGET), o);
    if (can_dogfight(o, w) != 0) alert_raise(o, 3, static_cast<int16_t>(w), 0);
    if (!tail) {
      alert_raise(o, 1, static_cast<int16_t>(w), 0);
      return;
    }
  } else if (!tail) {
    return;
  }
  // Reached only when the player is on the enemy's tail.
  alert_victim(w, o);
  if (has8(at(w, OBJ_BITS_LAST + 2), BITS_PLAYER_FIRED)) {
    gunn_or8(at(o, OBJ_NEAR_BITS), BITS_SHOT_AT);
    gunn_or8(at(o, OBJ_BITS_NOW + 1), BITS_SHOT_AT);
  }
}

void ai_was_hit(uint16_t p) {
  if (ds_rd8(at(p, OBJ_KIND)) != KIND_PLANE) return;
  // A countdown already running is not restarted, so hits are counted over a window that opens
  // with the first one.
  if (ds_rd16(at(p, PLANE_HIT_MEMORY)) == 0) ds_wr16(at(p, PLANE_HIT_MEMORY), u16(HIT_MEMORY));
  const uint8_t hits = ds_rd8(at(p, PLANE_HITS));
  ds_wr8(at(p, PLANE_HITS), u8(hits + 1u));
  // The count before this hit is compared, so with a tolerance of 3 the fourth hit sets the bits.
  if (int16_t{hits} >= rd(at(plane_pilot(p), PP_HIT_TOLERANCE))) {
    gunn_or8(at(p, OBJ_BITS_LAST + 2), BITS_HIT_OFTEN);
    gunn_or8(at(p, OBJ_BITS_NOW + 2), BITS_HIT_OFTEN);
  }
}

// Passes the address of the plane's list field, not its value, since the callee also reads the
// state pointer that follows it.
int16_t turret_count(uint16_t p) { return kv_station_count(at(p, OBJ_GUN_LIST)); }

uint16_t nearest_in_list(uint16_t pos, int16_t side, uint16_t out) {
  const bool side0 = side == 0;
  // Side 0 searches the planes of side 1, and any other side value searches those of side 0.
  const uint16_t list = ds_rd16(side0 ? KV_SIDE1_PLANES : KV_SIDE0_PLANES);
  const int16_t n = rd(side0 ? KV_SIDE1_PLANE_COUNT : KV_SIDE0_PLANE_COUNT);
  uint16_t best = 0;
  int32_t best_d = NO_ENEMY_DIST;
  for (int16_t i = 0; i < n; ++i) {
    const uint16_t q = ds_rd16(at(list, 2u * uint32_t(i)));
    if (plane_is_down(q) != 0) continue;
    const auto d = static_cast<int32_t>(ldist2(pos, at(q, OBJ_POS)));
    // The strict comparison keeps the earlier plane in the list when two are equally far.
    if (d < best_d) {
      best_d = d;
      best = q;
    }
  }
  if (out != 0) ds_wr32(out, static_cast<uint32_t>(best_d));
  return best;
}

uint16_t nearest_enemy(uint16_t p, uint16_t out) {
  return nearest_in_list(at(p, OBJ_POS), int16_t{ds_rd8(at(p, OBJ_SIDE))}, out);
}
uint16_t kv_nearest_enemy_1284(uint16_t p, uint16_t out) { return nearest_enemy(p, out); }

// Both planes must point roughly along the line between them, which rules out head-on and crossing
// passes. With dir heading 1000, a plane heading 0 passes at 1000, but one heading 6000 fails at
// -5000.
int16_t on_tail(uint16_t a, uint16_t b, uint16_t dir) {
  const uint32_t d = ldist3(at(a, OBJ_POS), at(b, OBJ_POS));
  if (d < TAIL_NEAR || d > TAIL_FAR) return 0;
  for (const uint16_t plane : {a, b}) {
    const int16_t dp = rel_pitch(dir, plane), dh = rel_heading(dir, plane);
    if (dp < GUNN_TAIL_PITCH_LO || dp > GUNN_TAIL_PITCH_HI || dh < TAIL_HEADING_LO || dh > TAIL_HEADING_HI) return 0;
  }
  return 1;
}

void combat_init() {}
void combat_end() {}
