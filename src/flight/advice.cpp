// The advice to the player: advice_init at mission start, advice_step once
// per simulation step. Messages are string-pool texts of group 1 shown on
// the message lines; warnings blink through their 10-byte records.
#include "flight/advice.h"

#include "core/host/host.h"
#include "core/mem.h"
#include "core/wrap.h"
#include "flight/kv_seam.h"
#include "sim/brain_class.h"
#include "sim/engines.h"
#include "sim/flight_calls.h"
#include "sim/flight_tasks.h"
#include "sim/fm_state.h"
#include "sim/fmd_rec.h"
#include "sim/manoeuvres.h"
#include "sim/object_rec.h"
#include "sim/ordnance.h"
#include "sim/shell_calls.h"
#include "sim/fields.h"

namespace {

constexpr int16_t GROUP = 1;
// Message indexes of group 1.
constexpr int16_t MSG_BOMBS = 69, MSG_LOW_FUEL = 7, MSG_HELD = 13, MSG_STALL = 12, MSG_STALL_OVER = 14;
constexpr int16_t MSG_NEAR_STALL = 11, MSG_LSO_BASE = 60, MSG_NO_FUEL = 10;
constexpr int16_t MSG_TORPEDO1 = 59, MSG_TORPEDO2 = 68, MSG_GUNS = 1, MSG_STATIONS = 0;
constexpr int16_t MSG_START_ROLLING = 22, MSG_STILL_ON_GROUND = 23, MSG_GEAR = 24, MSG_FLAPS = 26;

struct Warning {
  uint16_t record;
  int16_t index, priority;
};
constexpr Warning WARNINGS[] = {
    {KV_ADVICE_WARN_SPEED1, 16, 2},
    {KV_ADVICE_WARN_SPEED2, 15, 3},
    {KV_ADVICE_WARN_TANK, 8, 3},
    {KV_ADVICE_WARN_HOT, 17, 3},
};

using namespace fields;  // at, rd, wr: fields of DOS records
bool flag(uint16_t off) { return ds_rd8(off) != 0; }
void set(uint16_t off, uint8_t v = 1) { ds_wr8(off, v); }
int16_t rdi(uint16_t off) { return static_cast<int16_t>(ds_rd16(off)); }

// Each shows or ticks and answers true: the rule matched.
bool show(int16_t index, int16_t priority) {
  shell_calls().msg_show(shell_calls().str(GROUP, index), priority, 0);
  return true;
}
// The take-off advice's messages, at the priority set from outside.
int16_t g_takeoff_priority = ADVICE_PRIORITY_NOT_PORTED;
bool show_takeoff(int16_t index) {
  if (g_takeoff_priority == ADVICE_PRIORITY_NOT_PORTED)
    host_fatal("advice_step: take-off message (1, %d) is not ported", index);
  return show(index, g_takeoff_priority);
}
bool tick(uint16_t warning) {
  flight_calls().warn_tick(warning);
  return true;
}

// The rules in order; true when one matched, which ends the step's advice.
bool advice_rules() {
  const uint16_t plane = ds_rd16(KV_PLAYER_PLANE);

  // 1-4: bombs, the engine's limits and fuel.
  if (flag(KV_ADVICE_COND_BOMBS)) return show(MSG_BOMBS, 3);
  if (flag(KV_ADVICE_SPEED2)) return tick(KV_ADVICE_WARN_SPEED2);
  if (flag(KV_ADVICE_HOT)) return tick(KV_ADVICE_WARN_HOT);
  if (flag(KV_ADVICE_LOW_FUEL) && !flag(KV_ADVICE_LOW_FUEL_SHOWN)) {
    show(MSG_LOW_FUEL, 3);
    set(KV_ADVICE_LOW_FUEL_SHOWN);
    return true;
  }
  if (flag(KV_ADVICE_TANK_DRY)) return tick(KV_ADVICE_WARN_TANK);

  // 5-7: the flight model's warning bits, each message on its rising edge.
  const uint8_t f = ds_rd8(at(plane, PLANE_FM_FLAGS));
  if (flag(KV_ADVICE_NEAR_STALL_MUTE)) set(KV_ADVICE_NEAR_STALL_MUTE, (f & FMF_NEAR_STALL) ? 1 : 0);
  if (f & FMF_HELD) {
    if (!flag(KV_ADVICE_HELD_SHOWN)) {
      set(KV_ADVICE_HELD_SHOWN);
      show(MSG_HELD, 3);
      return true;
    }
  } else {
    set(KV_ADVICE_HELD_SHOWN, 0);
  }
  if (f & FMF_STALLED) {
    if (!flag(KV_ADVICE_STALL_SHOWN)) {
      set(KV_ADVICE_STALL_SHOWN);
      show(MSG_STALL, 3);
      return true;
    }
  } else if (flag(KV_ADVICE_STALL_SHOWN)) {
    // The stall is over: its message goes, and the near-stall message
    // stays quiet until that bit has cleared once.
    kv_seam().msg_clear_top();
    show(MSG_STALL_OVER, 1);
    set(KV_ADVICE_STALL_SHOWN, 0);
    set(KV_ADVICE_NEAR_STALL_MUTE);
    return true;
  }
  if ((f & FMF_NEAR_STALL) && !flag(KV_ADVICE_NEAR_STALL_MUTE)) {
    if (!flag(KV_ADVICE_NEAR_STALL_SHOWN)) {
      set(KV_ADVICE_NEAR_STALL_SHOWN);
      show(MSG_NEAR_STALL, 3);
      return true;
    }
  } else {
    set(KV_ADVICE_NEAR_STALL_SHOWN, 0);
  }

  // 8: the landing signal, once per change (a change to none shows nothing
  // but still ends the step's advice).
  const int16_t lso = rdi(KV_LSO_SHOWN);
  if (lso != rdi(KV_ADVICE_LSO_LAST)) {
    ds_wr16(KV_ADVICE_LSO_LAST, static_cast<uint16_t>(lso));
    if (lso >= 0) show(add16(MSG_LSO_BASE, lso), 2);
    return true;
  }

  // 9-11: the first speed limit, no fuel, weapons.
  if (flag(KV_ADVICE_SPEED1)) return tick(KV_ADVICE_WARN_SPEED1);
  if (flag(KV_ADVICE_NO_FUEL) && !flag(KV_ADVICE_NO_FUEL_SHOWN)) {
    show(MSG_NO_FUEL, 1);
    set(KV_ADVICE_NO_FUEL_SHOWN);
    return true;
  }
  if (flag(KV_ADVICE_COND_TORPEDO1)) return show(MSG_TORPEDO1, 1);
  if (flag(KV_ADVICE_COND_TORPEDO2)) return show(MSG_TORPEDO2, 1);
  if (flag(KV_ADVICE_COND_GUNS)) return show(MSG_GUNS, 1);
  if (flag(KV_ADVICE_COND_STATIONS)) return show(MSG_STATIONS, 1);

  // 12: the take-off advice, its stages one after the other.
  if (flag(KV_ADVICE_OFF)) return false;
  const int16_t speed = rdi(at(plane, PLANE_FWD_SPEED));
  const uint32_t now = ds_rd32(KV_SIM_TIME);
  set(KV_ADVICE_MOVING, speed > 0 ? 1 : 0);
  if (speed <= 0 && ds_rd32(KV_ADVICE_GEAR_TIME) < now) return show_takeoff(MSG_START_ROLLING);
  const uint8_t config = ds_rd8(at(plane, PLANE_CONFIG));
  if (!flag(KV_ADVICE_AIRBORNE)) {
    if (speed <= ADVICE_LIFT_SPEED) return false;
    const uint16_t fmd = ds_rd16(at(plane, PLANE_FM + FM_FMD));
    const int16_t wheels = add16(rdi(at(plane, PLANE_GROUND_H)), rdi(at(fmd, FMD_GEAR_HEIGHT)));
    if (int32_t{wheels} == static_cast<int32_t>(ds_rd32(at(plane, OBJ_ALT)))) return show_takeoff(MSG_STILL_ON_GROUND);
    set(KV_ADVICE_AIRBORNE);
    ds_wr32(KV_ADVICE_GEAR_TIME, now + ADVICE_GEAR_WAIT);
    ds_wr32(KV_ADVICE_FLAPS_TIME, now + ADVICE_FLAPS_WAIT);
    return false;
  }
  if (!flag(KV_ADVICE_GEAR_DONE)) {
    if (ds_rd32(KV_ADVICE_GEAR_TIME) >= now) return false;
    if (config & CFG_GEAR) return show_takeoff(MSG_GEAR);
    set(KV_ADVICE_GEAR_DONE);
    return false;
  }
  if (!flag(KV_ADVICE_FLAPS_DONE)) {
    if (ds_rd32(KV_ADVICE_FLAPS_TIME) >= now) return false;
    if (config & CFG_FLAPS) return show_takeoff(MSG_FLAPS);
    set(KV_ADVICE_FLAPS_DONE);
    set(KV_ADVICE_OFF);
  }
  return false;
}

}  // namespace

void advice_takeoff_priority_set(int16_t priority) { g_takeoff_priority = priority; }

void advice_init() {
  for (uint16_t i = 0; i < ADVICE_STATE_BYTES; ++i) ds_wr8(at(KV_ADVICE_STATE, i), 0);
  ds_wr16(KV_ADVICE_LSO_LAST, 0xFFFF);
  ds_wr16(KV_LSO_SHOWN, 0xFFFF);
  const uint16_t plane = ds_rd16(KV_PLAYER_PLANE);
  const uint16_t state = ds_rd16(at(plane, OBJ_BRAIN + BRAIN_STATE));
  if (state == KV_STATE_PARK_CV || state == KV_STATE_PARK_FIELD) {
    ds_wr32(KV_ADVICE_GEAR_TIME, ADVICE_START_WAIT);
    if ((ds_rd8(KV_PLAYER_FEATURES) & FEATURE_RETRACTS) == 0) set(KV_ADVICE_GEAR_DONE);
  } else {
    set(KV_ADVICE_OFF);
  }
  for (const Warning& w : WARNINGS) flight_calls().warn_init(w.record, GROUP, w.index, w.priority);
}

// At most one message a step, the first rule that matches; the conditions
// raised during the step are cleared whatever happened, so one that met an
// earlier rule is lost (as the game does).
void advice_step() {
  advice_rules();
  for (uint16_t off = KV_ADVICE_COND_FIRST; off <= KV_ADVICE_COND_LAST; ++off) ds_wr8(off, 0);
}
