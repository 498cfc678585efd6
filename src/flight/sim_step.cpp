// The simulation step and its small operations (see sim_step.h). The order
// of the calls and of the draws from the simulation generator is the
// tape's: a recorded flight replays only when every step makes them alike.
#include "flight/sim_step.h"

#include "core/host/host.h"
#include "core/mem.h"
#include "core/wrap.h"
#include "dos/kv_shell_services.h"
#include "flight/advice.h"
#include "flight/frame_time.h"
#include "flight/kv_seam.h"
#include "flight/time_base.h"
#include "sim/fields.h"
#include "sim/fmd_rec.h"
#include "sim/game_rng.h"
#include "sim/guns.h"
#include "sim/object_rec.h"
#include "sim/ordnance.h"
#include "world/fixed_math.h"
#include "world/flight_services.h"
#include "world/vec_math.h"

using namespace fields;

namespace {

constexpr int16_t SS_MSG_GROUP = 1;
constexpr int16_t VIEW_CMD_EXIT_SKIP = 28, VIEW_CMD_ENGAGE = 33, VIEW_CMD_AUTOPILOT = 40;
constexpr int16_t AUTOPILOT_BLOCK_STEPS = 3;
constexpr int16_t AUTOPILOT_REFUSED_BY_WAYPOINT = 8;
// A slot restart takes its length in 16-bit ticks, so long limits run in pieces: 100 seconds x 236
// is 23600, while 300 seconds would be 70800 and no longer fit.
constexpr int16_t TIME_LIMIT_CHUNK = 100;     // seconds per restart of the slot
constexpr uint16_t TIME_LIMIT_CHUNK_TICKS = 23600;
constexpr int16_t TICKS_PER_SECOND = 236;
constexpr int16_t STICK_SCALE = 8, STICK_DIVISOR = 240, RUDDER_SCALE = 16;
constexpr int16_t THROTTLE_ABS_SCALE = 4, THROTTLE_MAX = 255;
// Room for the eight 16-bit order items (ORDERS_MAX) that radio_menu fetches for comparison; the
// two must grow together.
constexpr uint16_t STEP_TEMP_BYTES = 16;
constexpr int16_t FLAPS_MAX = 2;
constexpr uint8_t LANDING_KIND_MASK = 0x18, LANDING_KIND_DECK = 0x08;  // +28 bits 3-4 = 01b
constexpr uint8_t SS_END_HOME = 3, SS_END_CARRIER = 2, END_BAIL_OUT = 4;
constexpr uint8_t FIRED_BIT = 0x01;
constexpr uint16_t PLANE_BITS_LAST_HI = 68, PLANE_BITS_NOW_HI = 72;

uint16_t ss_player() { return ds_rd16(KV_PLAYER_PLANE); }

void msg(int16_t n, int16_t priority) {
  kv_seam_t& k = kv_seam();
  k.msg_show(k.str(SS_MSG_GROUP, n), priority, 0);
}
// The image leaves the priority of some of the step's messages unstated:
// they stop the game until it is known.
[[noreturn]] void msg_unknown_priority(int16_t n) { host_fatal("the priority of message (1, %d) is not ported", n); }

void sound(int16_t effect) {
  const uint16_t p = ss_player();
  kv_seam().sx_play(effect, at(p, OBJ_POS), at(p, STEP_PLANE_VEL), 1);
}
void motor_sound() {
  if (rd(KV_STEP_VIEW_FLAG) != 0) sound(SOUND_MOTOR);
}

// An option is passed as the data segment offset of its byte, not as its number; a nonzero byte
// means on.
bool realism(uint16_t option) { return ds_rd8(option) != 0; }
bool ss_is_down(uint16_t p) { return (ds_rd8(at(p, OBJ_FLAGS26)) & OBJ26_OUT) != 0; }
uint8_t ctrl(uint16_t p) { return ds_rd8(at(p, PLANE_CONFIG)); }
void set_ctrl(uint16_t p, uint8_t v) { ds_wr8(at(p, PLANE_CONFIG), v); }
// Two lookups: the plane's type byte selects a slot byte, and the slot, doubled because the table
// holds 16-bit entries, selects the near offset of the aircraft record.
uint16_t aircraft_of(uint16_t p) {
  const uint8_t slot = ds_rd8(at(KV_AIRCRAFT_SLOT, ds_rd8(at(p, OBJ_TYPE))));
  return ds_rd16(at(KV_AIRCRAFT_RECS, uint32_t{slot} * 2));
}
// Ground height plus gear height at least the altitude.
bool on_ground(uint16_t p) {
  const int32_t gear = rd(ds_rd16(at(p, STEP_PLANE_FMD)), FMD_GEAR_HEIGHT);
  return int64_t{rd(p, PLANE_GROUND_H)} + gear >= rd32(p, OBJ_ALT);
}
// The gear's current frame is byte 1 of the plane's block. Frame 0 is fully up and last_gear_frame
// fully down, which is how gear_animation recognises both ends.
uint16_t gear_frame_at(uint16_t p) { return at(ds_rd16(at(p, OBJ_BLOCK)), 1); }
uint8_t last_gear_frame(uint16_t p) { return u8(kv_seam().shape_nvariants(rd(p, OBJ_SHAPE), 1) - 1u); }

// Only bit 7 changes; the other bits of the byte keep their values. sim_step clears the bit at its
// start and sets it again on both of its ways out, so a new early return must set it too.
void rng_sim_lock(bool on) {
  const uint8_t b = ds_rd8(KV_RNG_SIM_LOCK);
  ds_wr8(KV_RNG_SIM_LOCK, on ? u8(b | RNG_SIM_LOCK_BIT) : u8(b & ~RNG_SIM_LOCK_BIT));
}
void count_step() { wr32(KV_STEP_COUNT, add32(rd32(KV_STEP_COUNT), 1)); }

// Back to the player's own view, the autopilot command blocked a while.
void autopilot_leave() {
  kv_seam_t& k = kv_seam();
  k.view_force_cmd(VIEW_CMD_EXIT_SKIP);
  ds_wr8(KV_AUTOPILOT_STATE, 0);
  k.redraw_all();
  k.camera_follow(ss_player());
  wr(KV_AUTOPILOT_BLOCK, AUTOPILOT_BLOCK_STEPS);
}

// A target that appears or vanishes is a change, and no target both times is none. Otherwise the
// contents decide, not the offset: another record whose first 8 bytes equal the copy counts as the
// same target.
bool map_target_changed() {
  const uint16_t now = kv_seam().map_target();
  const uint16_t was = ds_rd16(KV_AUTOPILOT_TARGET);
  if ((now == 0) != (was == 0)) return true;
  if (now == 0) return false;
  for (uint16_t i = 0; i < AUTOPILOT_TARGET_COMPARED; ++i)
    if (ds_rd8(at(now, i)) != ds_rd8(at(KV_AUTOPILOT_TARGET_COPY, i))) return true;
  return false;
}

// Runs on each step that is still engaged after part 2. The check is repeated every time, so a
// refusal that arises on the way switches the autopilot off with a message. The time skip is not
// made here: state 2 makes the next sim_step do it, unless the map target has changed by then.
void autopilot_engaged() {
  kv_seam_t& k = kv_seam();
  const int16_t r = k.autopilot_check();
  if (r != 0) {
    ds_wr8(KV_AUTOPILOT_STATE, 0);
    k.view_force_cmd(VIEW_CMD_EXIT_SKIP);
    k.autopilot_msg(r, 1);
    return;
  }
  const uint8_t cmds = ds_rd8(KV_AUTOPILOT_VIEW_CMDS);
  if (cmds != 0) {
    k.view_force_cmd(VIEW_CMD_AUTOPILOT);
    ds_wr8(KV_AUTOPILOT_VIEW_CMDS, u8(cmds - 1u));
  }
  if (timer16_dec(KV_AUTOPILOT_TIMER) == 0) ds_wr8(KV_AUTOPILOT_STATE, 2);
}

// Runs on each step with the autopilot off, whatever the command, because the view override is
// counted down here. A count of 2 becomes 1 on the first step, and the second step ends the
// override.
void autopilot_off(int16_t command) {
  kv_seam_t& k = kv_seam();
  const uint8_t n = ds_rd8(KV_VIEW_OVERRIDE_COUNT);
  if (n != 0) {
    ds_wr8(KV_VIEW_OVERRIDE_COUNT, u8(n - 1u));
    if (n == 1) k.view_override_set(0);
  }
  if (command != CMD_AUTOPILOT || rd(KV_AUTOPILOT_BLOCK) != 0) return;
  int16_t r = k.autopilot_check();
  if (r == AUTOPILOT_REFUSED_BY_WAYPOINT) {
    // Refused for being at the waypoint: a waypoint still far ahead lets it engage.
    const uint16_t p = ss_player();
    const uint16_t cursor = at(ds_rd16(at(p, OBJ_FLIGHT)), FLT_WP_INDEX);
    const uint16_t wp = k.wp_cursor_pos(cursor, -1);
    // The order of the tests matters: the cursor is advanced only when a waypoint exists and lies
    // outside the 50000 range, and the refusal is lifted only if that advance succeeds.
    if (wp != 0 && lnear(wp, at(p, OBJ_POS), AUTOPILOT_WP_NEAR) == 0 && k.wp_cursor_advance(cursor, -1) != 0) r = 0;
  }
  if (r != 0) {
    k.autopilot_msg(r, 0);
    return;
  }
  k.view_override_set(1);
  k.view_force_cmd(VIEW_CMD_ENGAGE);
  ds_wr8(KV_AUTOPILOT_STATE, 1);
  k.autopilot_announce();
  // The count stays at 1 while the autopilot is engaged, since autopilot_off is not called then.
  // If autopilot_engaged refuses later, the next step counts it to 0 and releases the view.
  ds_wr8(KV_VIEW_OVERRIDE_COUNT, 1);
  ds_wr8(KV_AUTOPILOT_VIEW_CMDS, 2);
  wr(KV_AUTOPILOT_TIMER, AUTOPILOT_TIME);
  k.midair_grace_set(AUTOPILOT_GRACE);
  // The copy is what map_target_changed compares on later steps, so it must be taken at the moment
  // of engaging. With no target the old copy stays, but the stored 0 keeps it from being read.
  const uint16_t target = k.map_target();
  ds_wr16(KV_AUTOPILOT_TARGET, target);
  if (target != 0)
    for (uint16_t i = 0; i < AUTOPILOT_TARGET_BYTES; ++i)
      ds_wr8(at(KV_AUTOPILOT_TARGET_COPY, i), ds_rd8(at(target, i)));
}

// An absolute setting wins over a step: 50 gives 200 directly. A step is scaled by the rate and
// the frame time, then added in 32 bits and held to 0-255, so it cannot wrap at either end.
void throttle(uint16_t controls, uint16_t p) {
  const uint8_t abs = ds_rd8(at(controls, CTL_THROTTLE_ABS));
  if (abs != CTL_THROTTLE_NONE) {
    wr(p, PLANE_THROTTLE, abs * THROTTLE_ABS_SCALE);
    return;
  }
  const int8_t step = s8(ds_rd8(at(controls, CTL_THROTTLE_STEP)));
  if (step == 0) return;
  const int32_t v = int32_t{rd(p, PLANE_THROTTLE)} + dt_scale(mul16(step, rd(KV_THROTTLE_RATE)));
  wr(p, PLANE_THROTTLE, v < 0 ? 0 : v > THROTTLE_MAX ? THROTTLE_MAX : v);
}

// sign(s) x s^2 / 240 with s = v x 8, the quotient saturated to 16 bits.
int16_t stick_input(int16_t v) {
  const int16_t s = mul16(v, STICK_SCALE);
  const int16_t q = ldiv_sat(imul16x16(s, s), STICK_DIVISOR);
  return s < 0 ? neg16(q) : q;
}

// Ends the mission once the plane stands still, upright and undamaged by OBJ26_OUT, in the landed
// brain state. Base kind 0 needs the home base within range; any other kind needs a ship below and
// ground above height 0.
void landing_stop(uint16_t p) {
  kv_seam_t& k = kv_seam();
  if (rd(p, STEP_PLANE_VEL) != 0 || rd(p, STEP_PLANE_VEL + 2) != 0 || rd(p, STEP_PLANE_VEL + 4) != 0) return;
  if (ds_rd16(at(p, OBJ_BRAIN)) != STATE_LANDED_ROLL || !on_ground(p) || rd(p, OBJ_ROLL) != 0 || ss_is_down(p)) return;
  const uint16_t flight = ds_rd16(at(p, OBJ_FLIGHT));
  if (ds_rd8(at(flight, FLT_BASE_KIND)) == 0) {
    const uint16_t base = ds_rd16(at(flight, FLT_BASE));
    if (ldist3(at(p, OBJ_POS), at(base, OBJ_POS)) <= uint32_t{HOME_LANDING_RANGE}) {
      ds_wr8(KV_HOME_LANDING, 1);
      k.end_request(SS_END_HOME);
    }
  } else if (rd(p, PLANE_GROUND_H) > 0 && rd(p, PLANE_SHIP_BELOW) != 0) {
    const bool deck = (ds_rd8(at(p, OBJ_FLAGS28)) & LANDING_KIND_MASK) == LANDING_KIND_DECK;
    ds_wr8(KV_CARRIER_LANDING, deck ? 2 : 1);
    k.carrier_rel_save();
    k.end_request(SS_END_CARRIER);
  }
}

// The radio menu; the command as the menu maps it.
int16_t radio_menu(int16_t command, bool menu_part, uint16_t temp) {
  kv_seam_t& k = kv_seam();
  if (ds_rd8(KV_RADIO_MENU_SHOWN) == 0) {
    if (command == CMD_RADIO_MENU) {
      k.orders_reset();
      const int16_t count = k.orders_items(KV_ORDERS_ITEMS, ORDERS_MAX);
      wr(KV_ORDERS_COUNT, count);
      if (count != 0) {
        k.radio_menu_build(count, KV_ORDERS_ITEMS);
        wr(KV_ORDERS_REBUILT, 0);
      }
    }
    return command;
  }
  if (!menu_part) return command;
  // command() sets this word to 1 once an order has been accepted, which stops the refresh;
  // building the menu anew from hidden sets it back to 0.
  if (rd(KV_ORDERS_REBUILT) == 0) {
    const int16_t count = k.orders_items(temp, ORDERS_MAX);
    bool same = count == rd(KV_ORDERS_COUNT);
    for (int16_t i = 0; same && i < count && i < int16_t{ORDERS_MAX}; ++i)
      same = ds_rd16(at(temp, uint32_t(i) * 2)) == ds_rd16(at(KV_ORDERS_ITEMS, uint32_t(i) * 2));
    if (!same) {
      wr(KV_ORDERS_COUNT, count);
      // All eight words are copied, also those past the count; readers must go by KV_ORDERS_COUNT.
      for (uint16_t i = 0; i < ORDERS_MAX; ++i) ds_wr16(at(KV_ORDERS_ITEMS, i * 2u), ds_rd16(at(temp, i * 2u)));
      k.radio_menu_build(count, KV_ORDERS_ITEMS);
      wr(KV_REDRAW_PAGES, 2);
      k.vcr_redraw_all();
      k.redraw_all();
    }
  }
  // A negative key means the command is not one of the menu's, so it goes on unchanged; key 2
  // becomes CMD_RADIO_F1 + 2, which command() turns back into item 2.
  const int16_t key = k.radio_menu_key(command);
  return key >= 0 ? add16(key, CMD_RADIO_F1) : command;
}

// Puts the gear down at once, bit and last frame together, without the animation of the gear
// command. With options 7 and 11 both on, the player gets no such help.
void gear_on_touch_down(uint16_t p) {
  if (realism(KV_STEP_REALISM11) && realism(KV_STEP_REALISM7)) return;
  if (ss_is_down(p) || (ctrl(p) & CTRL_GEAR) != 0 || ds_rd8(KV_STEP_PLAYER_DOWN) != 0 || !on_ground(p)) return;
  set_ctrl(p, u8(ctrl(p) | CTRL_GEAR));
  ds_wr8(gear_frame_at(p), last_gear_frame(p));
  msg(32, 1);
}

// The setting is or-ed into bits 0-1 unmasked, so it must be 0-2; a larger value would spill into
// the dive brake bit.
void flaps_set(uint16_t p, int16_t setting) {
  set_ctrl(p, u8((ctrl(p) & ~CTRL_FLAPS) | setting));
  if (!realism(KV_STEP_REALISM9)) msg_unknown_priority(add16(34, setting));
  wr(KV_FLAP_SOUND, MOTOR_FRAMES);
}

// A draw is made only when the guns are jammed and the wait is over; a draw at any other time
// would shift all later ones and break a tape's replay. After guns_jammed the chance is 0, and no
// draw is below 0, so the first attempt fails. Each failure adds 25: 25 for the second attempt, 50
// for the third.
void unjam() {
  if (rd(KV_GUNS_JAM_FLAGS) == 0 && rd(KV_GUNS_JAM_FLAGS + 2) == 0) return;
  if (rd(KV_JAM_TIMER) != 0) return;
  const uint16_t r = kv_rng_next(KV_RNG_SIM) & UNJAM_MASK;
  if (int32_t{r} < rd(KV_UNJAM_CHANCE)) {
    wr(KV_GUNS_JAM_FLAGS, 0);
    wr(KV_GUNS_JAM_FLAGS + 2, 0);
    msg(3, 5);
  } else {
    wr(KV_UNJAM_CHANCE, add16(rd(KV_UNJAM_CHANCE), UNJAM_STEP));
    wr(KV_JAM_TIMER, JAM_WAIT);
    msg(4, 5);
  }
}

void command(uint16_t p, int16_t cmd) {
  kv_seam_t& k = kv_seam();
  const int16_t flaps = ctrl(p) & CTRL_FLAPS;
  switch (cmd) {
    case CMD_UNJAM:
      unjam();
      break;
    case CMD_GEAR:
      // A gear in motion or a fixed gear ignores the command. Lowering is allowed anywhere,
      // raising only off the ground. The control bit changes at once, while gear_animation moves
      // the frames step by step.
      if (rd(KV_GEAR_MOTION) != 0 || ds_rd8(at(aircraft_of(p), AIRCRAFT_FIXED_GEAR)) != 0) break;
      if ((ctrl(p) & CTRL_GEAR) == 0) {
        set_ctrl(p, u8(ctrl(p) | CTRL_GEAR));
        wr(KV_GEAR_MOTION, 1);
      } else if (!on_ground(p)) {
        set_ctrl(p, u8(ctrl(p) & ~CTRL_GEAR));
        wr(KV_GEAR_MOTION, -1);
      }
      break;
    case CMD_FLAPS_CYCLE:
      flaps_set(p, flaps == FLAPS_MAX ? 0 : int16_t(flaps + 1));
      break;
    case CMD_DIVE_BRAKES:
      if ((ds_rd8(KV_PLAYER_FEATURES) & 0x02) == 0) break;
      set_ctrl(p, u8(ctrl(p) ^ CTRL_DIVE_BRAKES));
      if (!realism(KV_STEP_REALISM9)) msg_unknown_priority((ctrl(p) & CTRL_DIVE_BRAKES) != 0 ? 29 : 28);
      wr(KV_BRAKE_SOUND, MOTOR_FRAMES);
      break;
    case CMD_BRAKE_TOGGLE:
      set_ctrl(p, u8(ctrl(p) ^ CTRL_BRAKE_TOGGLE));
      msg((ctrl(p) & CTRL_BRAKE_TOGGLE) != 0 ? 31 : 30, 1);
      break;
    case CMD_DROP_TANK:
      if ((ds_rd8(at(p, OBJ_FLAGS26)) & OBJ26_DROP_TANK) == 0) break;
      msg(9, 2);
      k.drop_tank_release(p);
      break;
    case CMD_STATION:
      k.station_cycle(at(p, OBJ_GUN_LIST));
      break;
    case CMD_BAIL_OUT:
      if (rd32(p, OBJ_ALT) <= BAIL_OUT_LOWEST) msg_unknown_priority(58);
      if (rd(KV_STEP_G_LEVEL) > BAIL_OUT_G_LEVEL) break;
      if (rd(KV_STEP_G_WORD) < BAIL_OUT_G_WORD) {
        ds_wr8(KV_FLIGHT_ENDED, 1);
        k.end_request(END_BAIL_OUT);
      } else {
        msg_unknown_priority(71);
      }
      break;
    case CMD_FLAPS_UP:
      if (flaps > 0) flaps_set(p, int16_t(flaps - 1));
      break;
    case CMD_FLAPS_DOWN:
      if (flaps < FLAPS_MAX) flaps_set(p, int16_t(flaps + 1));
      break;
    default:
      // Reached with commands that radio_menu has mapped. The menu must still be shown and the
      // item must lie below the count, otherwise a stale entry of the list could be sent.
      if (cmd >= CMD_RADIO_F1 && cmd <= CMD_RADIO_F1 + 6 && ds_rd8(KV_RADIO_MENU_SHOWN) != 0) {
        const int16_t n = sub16(cmd, CMD_RADIO_F1);
        if (n < rd(KV_ORDERS_COUNT) && k.order_send(ds_rd16(at(KV_ORDERS_ITEMS, uint32_t(n) * 2)), n) != 0)
          wr(KV_ORDERS_REBUILT, 1);
      }
      break;
  }
}

// Each expiry of the slot starts the next piece. With 250 left, it runs 100 seconds and keeps 150,
// then 100 and keeps 50, then 50 x 236 = 11800 ticks and keeps 0; the expiry after that leaves the
// simulation.
void time_limit() {
  if (rd(KV_TIME_LIMIT_ON) == 0 || timeout_expired(KV_TIME_LIMIT_SLOT) == 0) return;
  const int16_t left = rd(KV_TIME_LIMIT);
  if (left > TIME_LIMIT_CHUNK) {
    wr(KV_TIME_LIMIT, left - TIME_LIMIT_CHUNK);
    timeout_start(KV_TIME_LIMIT_SLOT, TIME_LIMIT_CHUNK_TICKS);
  } else if (left > 0) {
    timeout_start(KV_TIME_LIMIT_SLOT, u16(uint32_t(left) * TICKS_PER_SECOND));
    wr(KV_TIME_LIMIT, 0);
  } else {
    kv_seam().sim_exit(1, 0);
  }
}

void gear_animation(uint16_t p) {
  const int16_t motion = rd(KV_GEAR_MOTION);
  if (motion == 0) return;
  const uint16_t at_frame = gear_frame_at(p);
  // Motion -1 becomes a large unsigned number, but the cut to 8 bits makes it a plain step down:
  // frame 3 becomes 2.
  const uint8_t frame = u8(ds_rd8(at_frame) + uint32_t(motion));
  ds_wr8(at_frame, frame);
  const uint8_t last = last_gear_frame(p);
  if (frame != 0 && frame != last) {
    motor_sound();
    return;
  }
  if (!realism(KV_STEP_REALISM9)) msg(motion == 1 ? 32 : 33, 1);
  if (rd(KV_STEP_VIEW_FLAG) != 0) sound(SOUND_GEAR_END);
  wr(KV_GEAR_MOTION, 0);
}

// A count of 4 gives the sound on four steps. It runs down even when the view flag keeps
// motor_sound silent.
void motor_countdown(uint16_t var) {
  if (rd(var) == 0) return;
  motor_sound();
  wr(var, sub16(rd(var), 1));
}

void weapons(uint16_t controls, uint16_t p, int16_t cmd) {
  kv_seam_t& k = kv_seam();
  // Fires only with button bit 0 set and bit 1 clear; bit 1 is the one that makes sim_step zero
  // the roll and pitch inputs.
  if ((ds_rd16(at(controls, CTL_BUTTONS)) & 3) == 1) {
    StackMark mark;
    const uint16_t shot = stk_alloc(SHOT_SIZE);
    ds_wr16(at(shot, SHOT_OWNER), p);
    wr(at(shot, SHOT_EVICT), SHOT_EVICT_PLAYER);
    wr(at(shot, SHOT_TEST), 1);
    if (k.gun_fire(0, p, at(p, OBJ_ANGLES), shot) != 0) {
      ds_wr8(at(p, PLANE_BITS_LAST_HI), u8(ds_rd8(at(p, PLANE_BITS_LAST_HI)) | FIRED_BIT));
      ds_wr8(at(p, PLANE_BITS_NOW_HI), u8(ds_rd8(at(p, PLANE_BITS_NOW_HI)) | FIRED_BIT));
    }
  }
  if (cmd == CMD_ROCKETS) {
    if (k.rockets_left(p) != 0) {
      sound(SOUND_ROCKETS);
      k.rocket_release(p);
      k.rocket_release(p);
    } else if (!realism(KV_STEP_REALISM9)) {
      msg(21, 1);
    }
  } else if (cmd == CMD_BOMBS) {
    if (k.has_ordnance(p) != 0) {
      k.release_ordnance(p, 0);
    } else if (!realism(KV_STEP_REALISM9)) {
      msg_unknown_priority(20);
    }
  }
}

}  // namespace

// The command is read once, may be remapped by radio_menu, and then serves both command() and
// weapons(), so the menu has to come before them. The result is read after all updates, so a plane
// lost during this step already returns 2.
int16_t sim_step(uint16_t controls) {
  kv_seam_t& k = kv_seam();
  const uint16_t p = ss_player();

  // 1. The simulation time and generator.
  k.vcr_poll_panel();
  timer32_inc(KV_SIM_TIME);
  rng_sim_lock(false);

  // 2. A running autopilot: a changed map target leaves it; a due time skip
  // is the whole step.
  if (ds_rd8(KV_AUTOPILOT_STATE) != 0) {
    // Tested before the due skip: leaving sets the state to 0, so a changed target cancels a skip
    // that was due on this very step.
    if (map_target_changed()) {
      autopilot_leave();
      msg(52, 1);
      ds_wr8(KV_VIEW_OVERRIDE_COUNT, 2);
    }
    if (ds_rd8(KV_AUTOPILOT_STATE) == 2) {
      k.autopilot_jump();
      autopilot_leave();
      // The skip returns early, so it must lock the generator and count the step itself, as the
      // normal end does.
      rng_sim_lock(true);
      count_step();
      return 0;
    }
  }

  // 3.-5.
  if (rd(KV_AUTOPILOT_BLOCK) != 0) wr(KV_AUTOPILOT_BLOCK, sub16(rd(KV_AUTOPILOT_BLOCK), 1));
  k.sx_clear_continuous();
  int16_t cmd = rd(at(controls, CTL_COMMAND));
  if (ds_rd8(KV_AUTOPILOT_STATE) != 0) {
    autopilot_engaged();
  } else {
    autopilot_off(cmd);
  }
  k.fx_run();

  // 6.-11. The player's controls.
  throttle(controls, p);
  {
    StackMark mark;
    const uint16_t temp = stk_alloc(STEP_TEMP_BYTES);
    const bool blocked = ds_rd8(KV_STEP_G_BLOCK) != 0;
    if (blocked) {
      // The inputs are zeroed, not left alone, because the plane would otherwise keep flying on
      // the last stick position.
      wr(p, PLANE_ROLL_IN, 0);
      wr(p, PLANE_PITCH_IN, 0);
      wr(p, PLANE_YAW_IN, 0);
    } else {
      if ((ds_rd16(at(controls, CTL_BUTTONS)) & 2) != 0) {
        wr(p, PLANE_ROLL_IN, 0);
        wr(p, PLANE_PITCH_IN, 0);
      } else {
        wr(p, PLANE_ROLL_IN, stick_input(rd(at(controls, CTL_STICK_X))));
        wr(p, PLANE_PITCH_IN, stick_input(rd(at(controls, CTL_STICK_Y))));
      }
      wr(p, PLANE_YAW_IN, mul16(rd(at(controls, CTL_RUDDER)), RUDDER_SCALE));
      landing_stop(p);
    }
    cmd = radio_menu(cmd, !blocked, temp);

    // 12.-17.
    if (rd(KV_JAM_TIMER) != 0) timer16_dec(KV_JAM_TIMER);
    gear_on_touch_down(p);
    command(p, cmd);
    time_limit();
    gear_animation(p);
    motor_countdown(KV_BRAKE_SOUND);
    motor_countdown(KV_FLAP_SOUND);
  }

  // 18. The fixed update sequence.
  k.gauges_update();
  k.world_ai_update();
  k.vcr_poll_panel();
  k.camera_follow(p);
  k.clouds_nop2();
  k.sky_update();
  k.realism_timer();
  if (!realism(KV_STEP_REALISM7)) ds_wr8(at(p, STEP_PLANE_CLEARED), 0);
  k.msg_tick();
  if (ds_rd8(KV_STEP_MISSION_TYPE) != 5 && rd(KV_STEP_FLAK_OFF_WORD) != 47) k.flak_fire_all();
  k.spotting_update();
  k.g_load_update();
  k.vcr_poll_panel();
  if (k.near_grid_update() != 0) k.near_objects_build();

  // 19. Weapons.
  if (!ss_is_down(p)) weapons(controls, p, cmd);

  // 20.-22.
  k.ordnance_update();
  k.proximity_update();
  k.impacts_update();
  k.vcr_poll_panel();
  k.goal_update();
  k.damage_apply();
  k.lso_frame();
  k.clock_tick();
  k.radio_tick();
  if (ds_rd8(KV_STEP_PLAYER_DOWN) == 0 && !realism(KV_STEP_REALISM9) && !ss_is_down(p)) k.advice_step();
  k.midair_grace_tick();
  k.trail_record(p);

  // 23.
  rng_sim_lock(true);
  count_step();
  return ss_is_down(p) ? 2 : 0;
}

// Leaves the jam flags alone: unjam does nothing unless one of them is nonzero, so they have to be
// set elsewhere.
void guns_jammed() {
  msg(2, 1);
  wr(KV_UNJAM_CHANCE, 0);
  wr(KV_JAM_TIMER, JAM_WAIT);
}

void skip_cancel() { autopilot_leave(); }

int16_t player_ended() { return ss_is_down(ss_player()) ? 1 : 0; }

int16_t player_flight_flag() { return ds_rd8(at(ds_rd16(at(ss_player(), OBJ_FLIGHT)), FLIGHT_FLAG59)) & 1; }
