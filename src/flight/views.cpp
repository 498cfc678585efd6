// The view update: each frame's view record (look input and view
// commands) turned into the current view, its watched object and its
// camera routine; the cockpit view directions; the orbit presets; the
// next-object choice; mission start and the presets' file transfer. The
// camera routines themselves are in view_cameras.cpp.
#include "flight/views.h"

#include <algorithm>

#include "core/codeptr.h"
#include "core/mem.h"
#include "dos/volume.h"
#include "flight/flight_camera.h"
#include "flight/frame_time.h"
#include "flight/input_records.h"
#include "flight/kv_seam.h"
#include "flight/sim_runtime.h"
#include "flight/vcr_frame.h"
#include "flight/vcr_views.h"
#include "sim/array_utils.h"
#include "sim/flight_calls.h"
#include "sim/object_rec.h"
#include "sim/objects.h"
#include "sim/ordnance.h"
#include "world/flight_services.h"
#include "world/frame_links.h"
#include "world/orient.h"
#include "world/render_view.h"

namespace {

// Decides each frame which view is shown, what it watches and which camera routine runs.
// view_input_pending tells whether an update is needed; view_update then turns look input and
// commands into a wanted view, sets that view up if something changed, applies panning, runs the
// routine held in VW_CAM_FN and reports whether the view is new or the camera moved. The state
// lives in the data segment and is shared with the camera routines, so views_init must run before
// the first update. Orbit values are loaded by view_preset and glided to by the servos.
constexpr uint16_t VWS_CAM_BYTES = 18;  // camera position and angles
// Negative values stand for no view. VWS_END_WCAM is a separate request, resolved within the same
// update.
constexpr int16_t VWS_NONE = -1;
constexpr int16_t VWS_END_WCAM = -2;
constexpr int16_t VWS_PRESET_PRIORITY = 1;
constexpr int16_t VWS_LOOK_DEAD = 4;
constexpr int16_t VWS_PAN_STEP = 4000;
// Short of the quarter turn of 16384, so panning cannot tip the camera over the top.
constexpr int16_t VWS_PAN_PITCH = 16000;
constexpr int16_t VWS_PAN_FAR = 10000;
constexpr int16_t VWS_MIN_DIST = 400;
constexpr int16_t VWS_SERVO_SPEED = 5000;
constexpr uint8_t VWS_SERVO_SHIFT = 2;
constexpr int16_t VWS_TRAIL_STEPS = 24;
constexpr int16_t VWS_TRAIL_MAX = 98;
constexpr uint32_t VWS_LEFT_WORLD = 0x0004;  // object +66: it has left the world
constexpr int16_t VWS_SHIP_KIND_VALUE = 1;
constexpr uint8_t VWS_VIEWABLE_PILOT = 0x2C;

int16_t vws_rd(uint16_t off) { return static_cast<int16_t>(ds_rd16(off)); }
void vws_wr(uint16_t off, int32_t v) { ds_wr16(off, static_cast<uint16_t>(v)); }
uint16_t vws_at(uint16_t base, uint32_t field) { return static_cast<uint16_t>(base + field); }
void vws_copy(uint16_t dst, uint16_t src, uint16_t n) {
  for (uint16_t i = 0; i < n; ++i) ds_wr8(vws_at(dst, i), ds_rd8(vws_at(src, i)));
}

bool vws_inside(int16_t v) { return v >= VIEW_FRONT && v <= VIEW_LAST_INSIDE; }
// Kinds 1 and 2 get a head direction from the tables in view_set_head; the front view (0) and the
// outside views (3) do not.
int16_t vws_kind(int16_t v) { return v == 0 ? 0 : v == 1 ? 2 : v <= VIEW_LAST_INSIDE ? 1 : 3; }

// A stored 0 means that no camera routine runs, which view_update also uses to tell whether the
// main view still has its own eye.
void vws_set_fn(uint32_t file_addr) { ds_wr32(VW_CAM_FN, file_addr == 0 ? 0 : codeptr_far(file_addr)); }
void vws_run_fn() {
  const far_ptr fn = ds_rd32(VW_CAM_FN);
  if (fn != 0) codeptr_lookup(fn)(nullptr, 0);
}

void vws_attach_main(uint16_t eye) {
  const uint16_t view = ds_rd16(VW_SAVED_VIEW);
  if (view != 0) ds_wr16(vws_at(view, VIEW_EYE), eye);
}

// View 22 when the object's orbit record holds a distance, else 7.
int16_t vws_orbit_view(uint16_t obj) {
  const uint16_t rec = ds_rd16(vws_at(obj, OBJ_VIEW));
  return rec != 0 && vws_rd(vws_at(rec, VIEW_DISTANCE)) > 0 ? VIEW_OWN_ORBIT : VIEW_ORBIT_REL;
}

bool vws_left_world(uint16_t obj) { return obj != 0 && (ds_rd32(vws_at(obj, OBJ_BITS_LAST)) & VWS_LEFT_WORLD) != 0; }

// Sorts an axis into three bands: -5 gives 0, -4 to 4 give 1, and 5 gives 2.
int16_t vws_look_band(int16_t v) { return v < -VWS_LOOK_DEAD ? 0 : v <= VWS_LOOK_DEAD ? 1 : 2; }

void vws_load_servo(uint16_t servo, int16_t speed, uint8_t shift) {
  vws_wr(vws_at(servo, SERVO_SPEED), speed);
  ds_wr8(vws_at(servo, SERVO_SHIFT), shift);
  servo_init(servo);
}

}  // namespace

// ---- Small services ----------------------------------------------------------------

int16_t view_get() { return vws_rd(KV_CUR_VIEW); }

// Inside the cockpit the target variable may still hold an object, so 0 is returned instead.
uint16_t view_outside_target() { return vws_rd(VW_INSIDE) != 0 ? 0 : ds_rd16(KV_VIEW_TARGET); }

void view_force_cmd(int16_t cmd) { vws_wr(VW_FORCED_CMD, cmd); }

// Turning the override off also drops a forced command that has not been used yet.
void view_override_set(int16_t on) {
  vws_wr(VW_OVERRIDE, on);
  if (on == 0) vws_wr(VW_FORCED_CMD, VWS_NONE);
}

// The names run against the directions, and are the DOS program's own:
// views_save reads the presets from the sim preferences file (its start
// called it while reading that file) and views_load writes them (its
// preferences save called it). Neither is to be swapped to match its name.
uint16_t views_save(uint16_t h) { return my_fread(KV_VIEW_PRESETS, 10, 6, h); }
// Both directions move 10 * 6 = 60 bytes, room for ten presets of pitch, heading and distance, and
// must agree on that size.
uint16_t views_load(uint16_t h) { return my_fwrite(KV_VIEW_PRESETS, 10, 6, h); }

// Writes the view's pitch, roll and heading. Outside views get zeros because their direction is
// already in the camera angles. Both head tables have a stride of 4 bytes, indexed by view number.
void view_set_head(uint16_t view) {
  const int16_t kind = vws_rd(VW_KIND);
  const auto v = static_cast<uint16_t>(vws_rd(KV_CUR_VIEW));
  const bool cockpit = kind == 1 || kind == 2;
  vws_wr(vws_at(view, VIEW_DIR + 2), 0);
  vws_wr(vws_at(view, VIEW_DIR), cockpit ? vws_rd(vws_at(VW_HEAD_PITCH, 4u * v)) : 0);
  vws_wr(vws_at(view, VIEW_DIR + 4), cockpit ? vws_rd(vws_at(VW_HEAD_HEADING, 4u * v)) : 0);
}

void views_init() {
  vws_wr(VW_FIRST_EVENT, 1);
  const uint16_t player = ds_rd16(KV_PLAYER_PLANE);
  vws_wr(VW_TRAIL_WRITE, VW_TRAIL_LEN - 1);  // trail_record's first entry is entry 0
  vws_wr(VW_TRAIL_REPLAY, VW_TRAIL_LEN - 1);
  // A gap inside the ring is at most VW_TRAIL_LEN - 1, so with this delay trail_record does not
  // advance the replay index during the first entry.
  vws_wr(VW_TRAIL_DELAY, VW_TRAIL_LEN);
  trail_record(player);
  vws_wr(VW_TRAIL_WRITE, 0);
  vws_wr(VW_TRAIL_REPLAY, 0);
  // Converts 24 steps into frames for the present frame rate, held to at most 98 entries.
  vws_wr(VW_TRAIL_DELAY, std::min(steps_to_frames(VWS_TRAIL_STEPS), VWS_TRAIL_MAX));
  vws_wr(KV_CUR_VIEW, VIEW_FRONT);
  ds_wr32(VW_CAM_FN, 0);
  vws_wr(VW_OUTSIDE, 0);
  vws_wr(VW_LOOK_MOVED, 1);
  vws_wr(VW_LOOK_HELD, 0);
  vws_wr(VW_PAN, 0);
  vws_wr(VW_KIND, 0);
  // Reads back as -1, so any other frame number counts as a new frame.
  ds_wr32(VW_LAST_FRAME, 0xFFFFFFFFu);
  vws_wr(VW_INSIDE, 1);
  vws_wr(VW_OVERRIDE, 0);
  vws_wr(VW_FORCED_CMD, VWS_NONE);
  vws_wr(VW_WANTED, VWS_NONE);
  vws_wr(VW_RESETUP, 0);
  ds_wr16(KV_VIEW_TARGET, 0);
  ds_wr8(VW_WCAM_ON, 0);
}

void view_preset(int16_t view) {
  const uint16_t target = ds_rd16(KV_VIEW_TARGET);
  // Without a target the minimum is 400. The limit to INT16_MAX is needed because orbit distances
  // are stored as signed words.
  const auto min_dist =
      static_cast<int16_t>(target == 0 ? VWS_MIN_DIST : std::min<int32_t>(orbit_min_dist(target), INT16_MAX));
  // These views have full records with servo speeds and shifts of their own. All but the event
  // view start at the object's minimum distance, which replaces the distance in the record.
  if ((view >= 6 && view <= 11) || view == VIEW_EVENT) {
    uint16_t rec = 0;
    if (view == VIEW_EVENT)
      rec = vws_rd(VW_FIRST_EVENT) != 0 ? VW_EVENT_PRESET_FIRST : VW_EVENT_PRESET;
    else
      rec = vws_at(VW_ORBIT_PRESETS, OPRE_BYTES * static_cast<uint32_t>(view));
    if (view != VIEW_EVENT) vws_wr(vws_at(rec, OPRE_DIST), min_dist);
    // This order matches the speed and shift pairs in the preset record, so it must not be
    // rearranged.
    const uint16_t servos[4] = {VW_SERVO_PITCH, VW_SERVO_ROLL, VW_SERVO_HEADING, VW_SERVO_DIST};
    for (uint16_t k = 0; k < 4; ++k)
      vws_load_servo(servos[k], vws_rd(vws_at(rec, OPRE_SPEED + 2u * k)), ds_rd8(vws_at(rec, OPRE_SHIFT + 2u * k)));
    vws_wr(VW_ORBIT_PITCH, vws_rd(vws_at(rec, OPRE_PITCH)));
    vws_wr(VW_ORBIT_ROLL, vws_rd(vws_at(rec, OPRE_ROLL)));
    vws_wr(VW_ORBIT_HEADING, vws_rd(vws_at(rec, OPRE_HEADING)));
    vws_wr(VW_ORBIT_DIST, vws_rd(vws_at(rec, OPRE_DIST)));
    return;
  }
  // The remaining views share one tuning. servo_init changes only the derived limits, so a servo's
  // value and velocity survive this call.
  for (uint16_t s = VW_SERVO_DIST; s < VW_FIRST_EVENT; s = vws_at(s, SERVO_BYTES))
    vws_load_servo(s, VWS_SERVO_SPEED, VWS_SERVO_SHIFT);
  // VIEW_OWN_ORBIT uses the orbit remembered with the object, the other views a preset chosen by
  // view number.
  const uint16_t rec = view == VIEW_OWN_ORBIT ? ds_rd16(vws_at(target, OBJ_VIEW))
                                              : vws_at(VW_PRESETS_BY_VIEW, VW_PRESET_BYTES * static_cast<uint32_t>(view));
  if (rec == 0) {
    vws_wr(VW_ORBIT_PITCH, 0);
    vws_wr(VW_ORBIT_HEADING, 0);
    vws_wr(VW_ORBIT_DIST, min_dist);
  } else {
    const int16_t dist = std::max(vws_rd(vws_at(rec, 4)), min_dist);
    // The raised distance is also written back: a stored 300 with a minimum of 400 becomes 400 in
    // the record too.
    vws_wr(vws_at(rec, 4), dist);
    vws_wr(VW_ORBIT_PITCH, vws_rd(rec));
    vws_wr(VW_ORBIT_HEADING, vws_rd(vws_at(rec, 2)));
    vws_wr(VW_ORBIT_DIST, dist);
  }
  vws_wr(VW_ORBIT_ROLL, 0);
}

// Searches on from the last chosen position for a living object that may be viewed, trying at most
// as many entries as the list holds. The position found is stored, so repeated calls step through
// the list. With an empty list the player's plane is returned and the position stays as it was.
uint16_t next_view_object() {
  const int16_t n = vws_rd(KV_OBJECT_COUNT);
  const uint16_t list = ds_rd16(KV_OBJECT_LIST);
  const uint16_t player = ds_rd16(KV_PLAYER_PLANE);
  if (n <= 0 || list == 0) return player;
  const int16_t start = vws_rd(VW_LIST_POS);
  auto at = [&](int16_t i) { return ds_rd16(vws_at(list, 2u * static_cast<uint16_t>(i))); };
  int16_t i = start;
  for (int16_t k = 0; k < n; ++k) {
    // Stepping before testing keeps the present object from being chosen again at once.
    i = kv_list_next(i);
    const uint16_t obj = at(i);
    if (obj == 0 || obj_alive(obj) == 0 || flight_is_carrier_group(obj) != 0) continue;
    const bool ship = ds_rd8(vws_at(obj, OBJ_KIND)) == VWS_SHIP_KIND_VALUE;
    // A ship's record ends before the pilot byte: only planes are asked for it.
    if (ship ? ds_rd8(vws_at(obj, OBJ_TYPE)) != 0 : ds_rd8(vws_at(obj, PLANE_PILOT)) == VWS_VIEWABLE_PILOT) {
      vws_wr(VW_LIST_POS, i);
      return obj;
    }
  }
  // Nothing qualified, so the next entry is taken without the living and type tests. An empty
  // entry or a carrier group gives way to the player's plane, with its index in the plane list as
  // the new position.
  i = kv_list_next(start);
  uint16_t obj = at(i);
  if (obj == 0 || flight_is_carrier_group(obj) != 0) {
    obj = player;
    i = find_int(ds_rd16(KV_PLANE_LIST), static_cast<int16_t>(player), vws_rd(KV_PLANE_COUNT));
  }
  vws_wr(VW_LIST_POS, i);
  return obj;
}

// ---- The view record ---------------------------------------------------------------

int16_t view_input_pending(uint16_t rec) {
  int16_t pending = 0;
  if (ds_rd8(VW_DOWN_REQUEST) != 0) {
    vws_wr(vws_at(rec, VIEW_CMD), 36);
    pending = 1;
  }
  if (vws_rd(VW_FORCED_CMD) >= 0) pending = 1;
  const int16_t mode = vws_rd(vws_at(rec, VIEW_LOOK_MODE));
  const int16_t held = vws_rd(VW_LOOK_HELD);
  const int16_t v = vws_rd(KV_CUR_VIEW);
  if ((mode & 2) != 0) {
    // The first frame of a held look counts even without movement, since view_update must note
    // that the look began.
    if (held == 0) pending = 1;
    const bool moving = vws_rd(vws_at(rec, VIEW_LOOK_X)) != 0 || vws_rd(vws_at(rec, VIEW_LOOK_Y)) != 0;
    if (held != 0 && moving && (v == VIEW_FREE || v < VIEW_TRAIL)) pending = 1;
  } else if (held != 0 || vws_rd(VW_LOOK_MOVED) == 0) {
    pending = 1;
  }
  if (vws_rd(vws_at(rec, VIEW_CMD)) != 0 || ds_rd8(VW_HIT_REQUEST) != 0) pending = 1;
  // Other views follow moving things and need an update for each new frame; the front and free
  // views wait for input.
  if (v != VIEW_FRONT && v != VIEW_FREE && vcr_frame() != static_cast<int32_t>(ds_rd32(VW_LAST_FRAME)))
    pending = 1;
  return pending;
}

// Runs in fixed steps, each relying on the one before: the record, looking, commands, lost
// targets, set-up, pan input and finally the camera routine. The result combines VIEW_NEW and
// VIEW_MOVED.
uint16_t view_update(uint16_t rec_in) {
  StackMark mark;
  const uint16_t rec = stk_alloc(VIEW_REC_BYTES);
  const uint16_t before = stk_alloc(VWS_CAM_BYTES);
  // Works on a copy, so the override and its forced command do not alter the caller's record. The
  // camera's old position and angles are kept for the comparison at the end.
  vws_copy(rec, rec_in, VIEW_REC_BYTES);
  vws_copy(before, VW_CAM_POS, VWS_CAM_BYTES);
  uint16_t result = 0;

  // 1. The override replaces the record by the forced command.
  if (vws_rd(VW_OVERRIDE) != 0) {
    for (uint16_t i = 0; i < VIEW_REC_BYTES; ++i) ds_wr8(vws_at(rec, i), 0);
    if (vws_rd(VW_FORCED_CMD) >= 0) vws_wr(vws_at(rec, VIEW_CMD), vws_rd(VW_FORCED_CMD));
  }
  const int16_t cur = vws_rd(KV_CUR_VIEW);
  const uint16_t player = ds_rd16(KV_PLAYER_PLANE);
  int16_t wanted = vws_rd(VW_WANTED);
  // The cockpit views watch the player's plane: an outside view chosen
  // from them starts around it.
  uint16_t target = vws_inside(cur) ? player : ds_rd16(KV_VIEW_TARGET);
  const int16_t mode = vws_rd(vws_at(rec, VIEW_LOOK_MODE));
  const int16_t look_x = vws_rd(vws_at(rec, VIEW_LOOK_X));
  const int16_t look_y = vws_rd(vws_at(rec, VIEW_LOOK_Y));
  const bool button0 = (mode & 1) != 0;

  // 2. Looking around.
  if ((mode & 2) == 0) {
    // The look was released without having moved, which acts as a click: cockpit views go to the
    // orbit view, outside views to the front view.
    if (vws_rd(VW_LOOK_HELD) != 0 && vws_rd(VW_LOOK_MOVED) == 0) {
      wanted = vws_inside(cur) ? VIEW_ORBIT_REL : VIEW_FRONT;
      vws_wr(VW_OUTSIDE, vws_rd(VW_OUTSIDE) == 0 ? 1 : 0);
    }
    vws_wr(VW_LOOK_HELD, 0);
    vws_wr(VW_PAN, 0);
  } else {
    if (vws_rd(VW_LOOK_HELD) == 0) {
      vws_wr(VW_LOOK_HELD, 1);
      vws_wr(VW_LOOK_MOVED, 0);
    }
    if (look_x != 0 || look_y != 0) {
      vws_wr(VW_LOOK_MOVED, 1);
      if (vws_inside(cur) && !button0) {
        // Nine entries for each side, three rows of three. With VW_OUTSIDE 0, look_y 10 and look_x
        // 0 the entry is 0 + 3 * 2 + 1 = 7. Entries are read as signed bytes, so a negative one
        // means no change.
        const auto entry = static_cast<uint32_t>(9 * vws_rd(VW_OUTSIDE) + 3 * vws_look_band(look_y) + vws_look_band(look_x));
        wanted = static_cast<int8_t>(ds_rd8(vws_at(VW_LOOK_TABLE, entry)));
      } else if (cur >= 6 && cur <= VIEW_OWN_ORBIT && vws_rd(VW_PAN) == 0) {
        vws_set_fn(VW_FN_ORBIT_PAN);
        // Asks for the normal set-up to be repeated, which step 5 holds back until the pan is
        // over.
        vws_wr(VW_RESETUP, 1);
        // The pan starts from the camera's actual angles, because the servos may not have reached
        // the wanted ones and the picture would jump.
        vws_wr(VW_ORBIT_PITCH, vws_rd(VW_CAM_PITCH));
        vws_wr(VW_CAM_ROLL, 0);
        // Made relative because orbit_place_around adds the object's heading again: camera 9000
        // and object 5000 give 4000.
        vws_wr(VW_ORBIT_HEADING, vws_rd(VW_CAM_HEADING) - vws_rd(vws_at(target, OBJ_HEADING)));
        vws_wr(VW_PAN, 1);
      }
    }
  }

  // 3. Commands (43 and above change nothing).
  const int16_t cmd = vws_rd(vws_at(rec, VIEW_CMD));
  bool wcam_keeps = false;
  if (cmd >= 1 && cmd <= 10) {
    kv_seam().msg_show(codeptr_far(VW_PRESET_MSG), VWS_PRESET_PRIORITY, 0);
    if (cur > VIEW_LAST_INSIDE) {
      // Command 1 stores the preset of view 12 and command 10 that of view 21. Commands 11 to 20
      // recall the same views through cmd + 1.
      const uint16_t p = vws_at(VW_PRESETS_BY_VIEW, VW_PRESET_BYTES * static_cast<uint32_t>(cmd + 11));
      vws_wr(p, vws_rd(VW_ORBIT_PITCH));
      vws_wr(vws_at(p, 2), vws_rd(VW_ORBIT_HEADING));
      vws_wr(vws_at(p, 4), vws_rd(VW_ORBIT_DIST));
    }
  } else if (cmd >= 11 && cmd <= 20) {
    wanted = static_cast<int16_t>(cmd + 1);
    vws_wr(VW_OUTSIDE, 1);
  } else if (cmd >= 21 && cmd <= 27) {
    // Seven entries for each side: command 23 with VW_OUTSIDE 1 reads entry 7 + 2 = 9.
    wanted = static_cast<int8_t>(ds_rd8(vws_at(VW_CMD_VIEWS, static_cast<uint32_t>(7 * vws_rd(VW_OUTSIDE) + cmd - 21))));
  } else if (cmd >= 28 && cmd <= 31) {
    // Commands 28 to 31 select views 0 to 3; commands 32 to 35 below select views 6 to 9.
    wanted = static_cast<int16_t>(cmd - 28);
    vws_wr(VW_OUTSIDE, 0);
  } else if (cmd >= 32 && cmd <= 35) {
    wanted = static_cast<int16_t>(cmd - 26);
    vws_wr(VW_OUTSIDE, 1);
  } else if (cmd == 36) {
    wanted = VIEW_EVENT;
    vws_wr(VW_OUTSIDE, 1);
  } else if (cmd == 37) {
    wanted = VIEW_FRONT;
    vws_wr(VW_OUTSIDE, 0);
  } else if (cmd == 38) {
    wanted = VIEW_ORBIT_REL;
    vws_wr(VW_OUTSIDE, 1);
  } else if (cmd == 39) {
    if (cur != VIEW_TRAIL && cur != VIEW_FREE && !vws_inside(cur)) {
      target = next_view_object();
      wanted = vws_orbit_view(target);
    }
  } else if (cmd == 40) {
    if (!vws_inside(cur)) wanted = VIEW_FREE;
  } else if (cmd == 41) {
    if (!vws_inside(cur)) wanted = vws_orbit_view(target);
  } else if (cmd == 42) {
    if (ds_rd8(VW_WCAM_ON) == 0) {
      const uint16_t weapon = wcam_object();
      if (weapon != 0) {
        ds_wr16(VW_WCAM_RET_TARGET, target);
        // Trail, free and cockpit views are returned to by number. An orbit is stored with its
        // object instead, and the -1 later selects VIEW_OWN_ORBIT to bring it back.
        if (cur == VIEW_TRAIL || cur == VIEW_FREE || vws_inside(cur)) {
          vws_wr(VW_WCAM_RET_VIEW, cur);
        } else {
          orbit_store(target);
          vws_wr(VW_WCAM_RET_VIEW, VWS_NONE);
        }
        wanted = VIEW_ORBIT_REL;
        target = weapon;
        vws_wr(VW_OUTSIDE, 1);
        ds_wr8(VW_WCAM_ON, 1);
        // Without this, step 4 would take the view chosen here for a change of view and switch the
        // weapon camera off in the same frame.
        wcam_keeps = true;
      }
    } else {
      wanted = VWS_END_WCAM;
    }
  }

  // 4. The weapon camera's upkeep, or the fallback of a lost target.
  if (ds_rd8(VW_WCAM_ON) != 0) {
    if (ds_rd8(VW_HIT_REQUEST) != 0) {
      ds_wr8(VW_HIT_REQUEST, 0);
      wanted = VIEW_EVENT;
      target = VW_WCOPY;
      vws_wr(VW_OUTSIDE, 1);
      // The copy is put at the minimum altitude, which the ground clamp then measures from when
      // the event view is placed.
      ds_wr32(vws_at(VW_WCOPY, OBJ_ALT), static_cast<uint32_t>(VW_MIN_ALT));
      wcam_keeps = true;
    }
    // Ends the weapon camera on request, or when the weapon has left the world and no other view
    // was asked for, and goes back to the saved target and view.
    if (wanted == VWS_END_WCAM || (wanted == VWS_NONE && vws_left_world(target))) {
      wcam_release();
      target = ds_rd16(VW_WCAM_RET_TARGET);
      const int16_t back = vws_rd(VW_WCAM_RET_VIEW);
      wanted = back >= 0 ? back : VIEW_OWN_ORBIT;
      vws_wr(VW_OUTSIDE, vws_inside(wanted) ? 0 : 1);
      ds_wr8(VW_WCAM_ON, 0);
    } else if (wanted >= 0 && !wcam_keeps) {
      ds_wr8(VW_WCAM_ON, 0);
    }
  } else if (!vws_inside(cur) && cur != VIEW_TRAIL && cur != VIEW_FREE && vws_left_world(target)) {
    target = player;
    wanted = vws_orbit_view(player);
  }
  if (wanted < 0) wanted = VWS_NONE;

  // 5. Set-up of a new view (deferred while the free pan goes on).
  if (wanted >= 0) vws_wr(VW_PAN, 0);
  const int16_t next = wanted >= 0 ? wanted : cur;
  // Set-up runs for a new view, a new outside target or a finished pan. The free and event views
  // are set up each frame, which renews the free camera's motion and the event view's orbit.
  const bool setup = (wanted >= 0 && wanted != cur) || (!vws_inside(next) && target != ds_rd16(KV_VIEW_TARGET)) ||
                     next == VIEW_FREE || next == VIEW_EVENT || (vws_rd(VW_RESETUP) != 0 && vws_rd(VW_PAN) == 0);
  if (setup && next <= VIEW_EVENT) {
    const bool ran = ds_rd32(VW_CAM_FN) != 0;
    vws_wr(KV_CUR_VIEW, next);
    ds_wr16(KV_VIEW_TARGET, target);
    // The main view's eye is saved only when no camera routine was installed. Later it may already
    // point to the outside camera, and saving that would lose the cockpit's eye. The angle servos
    // are zeroed at the same time.
    if (!ran) {
      const uint16_t main_view = ds_rd16(KV_MAIN_VIEW);
      ds_wr16(VW_SAVED_VIEW, main_view);
      ds_wr16(VW_SAVED_EYE, main_view != 0 ? ds_rd16(vws_at(main_view, VIEW_EYE)) : 0);
      for (const uint16_t s : {VW_SERVO_HEADING, VW_SERVO_PITCH, VW_SERVO_ROLL})
        for (uint16_t i = 0; i < SERVO_BYTES; ++i) ds_wr8(vws_at(s, i), 0);
    }
    vws_wr(VW_KIND, vws_kind(next));
    if (next == VIEW_FRONT) {
      vws_set_fn(0);
      if (ran) vws_attach_main(ds_rd16(VW_SAVED_EYE));
      vws_wr(VW_INSIDE, 1);
    } else if (vws_inside(next)) {
      vws_set_fn(VW_FN_ATTACH);
      vws_run_fn();
      vws_wr(VW_INSIDE, 1);
    } else {
      vws_wr(VW_INSIDE, 0);
      if (next == VIEW_TRAIL) {
        vws_set_fn(VW_FN_TRAIL);
        trail_frame();
      } else if (next == VIEW_FREE) {
        vws_set_fn(VW_FN_FREECAM);
        vws_copy(VW_MOTION, ds_rd16(VW_BASE_VEC_PTR), 12);
      } else {
        // The preset has to be loaded before the routine runs, because the routine turns the orbit
        // values into servo targets.
        view_preset(next);
        vws_set_fn(next <= VIEW_ORBIT_REL ? VW_FN_ORBIT_REL : VW_FN_ORBIT_ABS);
        vws_run_fn();
        // Other orbits jump straight to their place; the event view is left to glide there, and
        // clearing the flag selects its other preset from now on.
        if (next == VIEW_EVENT)
          vws_wr(VW_FIRST_EVENT, 0);
        else
          servos_snap();
      }
      vws_attach_main(VW_CAM);
    }
    vws_wr(VW_RESETUP, 0);
    result |= VIEW_NEW;
  }

  // 6. Frame input of the free pan and the free camera.
  const int16_t now = vws_rd(KV_CUR_VIEW);
  if (vws_rd(VW_PAN) != 0) {
    if (button0) {
      // Taking the smaller value keeps the lower bound from passing the upper one for very large
      // objects, as std::clamp requires.
      const int32_t lo = std::min<int32_t>(orbit_min_dist(ds_rd16(KV_VIEW_TARGET)), VWS_PAN_FAR);
      const int32_t d = vws_rd(VW_ORBIT_DIST) + int32_t{dt_scale_real(static_cast<int16_t>(look_y * 32))};
      vws_wr(VW_ORBIT_DIST, std::clamp<int32_t>(d, lo, VWS_PAN_FAR));
    } else {
      // An input of 127 gives 32512, which still fits the signed word. After scaling, a single
      // update turns by at most 4000.
      const auto turn = [](int16_t units) {
        return std::clamp<int16_t>(dt_scale_real(static_cast<int16_t>(units * 256)), -VWS_PAN_STEP, VWS_PAN_STEP);
      };
      vws_wr(VW_ORBIT_HEADING, vws_rd(VW_ORBIT_HEADING) - turn(look_x));
      vws_wr(VW_ORBIT_PITCH, std::clamp<int32_t>(vws_rd(VW_ORBIT_PITCH) + turn(look_y), -VWS_PAN_PITCH, VWS_PAN_PITCH));
    }
  } else if (now == VIEW_FREE) {
    // Starts again from the base vector each frame, so look movement does not add up from frame to
    // frame.
    vws_copy(VW_MOTION, ds_rd16(VW_BASE_VEC_PTR), 12);
    if (button0) {
      dir_scaled(VW_MOTION, VW_CAM_ANGLES, static_cast<int16_t>(-dt_scale_real(static_cast<int16_t>(look_y * 64))));
      StackMark level_mark;
      const uint16_t level = stk_alloc(6);
      vws_wr(level, 0);
      vws_wr(vws_at(level, 2), 0);
      // A quarter turn from the camera's heading with pitch and roll 0, so sideways movement stays
      // level however the camera is tilted.
      vws_wr(vws_at(level, 4), vws_rd(VW_CAM_HEADING) + 0x4000);
      dir_scaled(VW_MOTION, level, static_cast<int16_t>(-dt_scale_real(static_cast<int16_t>(look_x * 64))));
    } else {
      vws_wr(VW_CAM_PITCH, vws_rd(VW_CAM_PITCH) + dt_scale_real(static_cast<int16_t>(look_y * 128)));
      vws_wr(VW_CAM_HEADING, vws_rd(VW_CAM_HEADING) - dt_scale_real(static_cast<int16_t>(look_x * 128)));
    }
  }

  // 7. The camera routine, then the view direction.
  vws_run_fn();
  // The wanted view, like the forced command below, lasts for one update only.
  vws_wr(VW_WANTED, VWS_NONE);
  ds_wr32(VW_LAST_FRAME, static_cast<uint32_t>(vcr_frame()));
  // Comparing bytes catches a change in any coordinate or angle, including one caused by the
  // target's own movement.
  for (uint16_t i = 0; i < VWS_CAM_BYTES; ++i)
    if (ds_rd8(vws_at(before, i)) != ds_rd8(vws_at(VW_CAM_POS, i))) {
      result |= VIEW_MOVED;
      break;
    }
  const uint16_t main_view = ds_rd16(KV_MAIN_VIEW);
  // Done last because it depends on the kind and view number that set-up may have changed.
  if (main_view != 0) view_set_head(main_view);
  vws_wr(VW_FORCED_CMD, VWS_NONE);
  return result;
}

namespace {
// The simulation and the scene reach the outside view's target and the
// view number through their tables.
[[maybe_unused]] const int views_links_registered = [] {
  // These assignments happen during static initialisation, so the tables are filled without a call
  // from views_init.
  flight_calls_default_view_outside_target(view_outside_target);
  frame_shell.view_get = view_get;
  frame_shell.view_outside_target = view_outside_target;
  return 1;
}();
}  // namespace
