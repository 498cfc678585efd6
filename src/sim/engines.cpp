// Fuel use and the player's engines.
#include "sim/engines.h"

#include "core/host/host.h"
#include "core/mem.h"
#include "gfx/pal_fx.h"
#include "sim/damage_load.h"
#include "sim/damage_zones.h"
#include "sim/death.h"
#include "sim/fields.h"
#include "sim/flight_calls.h"
#include "sim/fmd_rec.h"
#include "sim/fm_state.h"
#include "sim/object_rec.h"
#include "sim/objects.h"
#include "sim/shell_calls.h"
#include "sound/sx_manager.h"
#include "world/fixed_math.h"
#include "world/flight_services.h"

using namespace fields;

namespace {

// Burns fuel for the planes in the list and steps the condition of the player's engines. fuel_use
// drains the tanks in each plane's damage state; player_engine_update then handles the player's
// injury, leaks, gauges, overstress, heat and failing engines in a fixed order. Results pass
// between steps through the data segment, as lamp bits, advice flags and a shoot-down request.
// Sound, palette and message effects go through the engine_calls table, whose message hook must be
// installed before an overstress needs it.
void (*g_msg_clear_all_default)() = nullptr;

// The hook is null until engine_calls_default_msg_clear_all or a caller supplies one; reaching
// this without it stops the program.
void engine_msg_clear_all() {
  if (!engine_calls.msg_clear_all) host_fatal("msg_clear_all is not ported");
  engine_calls.msg_clear_all();
}

void wr_i32(uint16_t off, int32_t v) { ds_wr32(off, static_cast<uint32_t>(v)); }
void engi_set_bits(uint16_t off, uint8_t bits) { ds_wr8(off, static_cast<uint8_t>(ds_rd8(off) | bits)); }
void clear_bits(uint16_t off, uint8_t bits) { ds_wr8(off, static_cast<uint8_t>(ds_rd8(off) & ~bits)); }

// Burns 2 x dt_scale((throttle x rate) >> 10) from the tank, not below 0.
void burn(uint16_t tank, int16_t throttle, int16_t rate) {
  // The product is formed in 32 bits before the shift. Throttle 512 with rate 100 gives 50, so the
  // tank loses 2 x dt_scale(50); a closed throttle burns nothing.
  const auto per_frame = static_cast<int16_t>((int32_t{throttle} * rate) >> 10);
  const int32_t left = rd32(tank) - 2 * int32_t{dt_scale(per_frame)};
  wr_i32(tank, left < 0 ? 0 : left);
}

void plane_fuel(uint16_t plane, uint16_t player) {
  const uint16_t model = ds_rd16(at(plane, OBJ_DMG_MODEL)), state = ds_rd16(at(plane, OBJ_DMG_STATE));
  const uint16_t tank1 = at(state, DS_TANK1), tank2 = at(state, DS_TANK2), throttle = at(plane, PLANE_THROTTLE);
  const int16_t t = rd(throttle);
  // Tank 2 is used up before tank 1 is touched. A tank that runs out during a step is held at 0
  // and the shortfall is not taken from the other.
  if (rd32(tank2) > 0) {
    burn(tank2, t, rd(at(model, DM_FUEL2)));
  } else if (rd32(tank1) > 0) {
    burn(tank1, t, rd(at(model, DM_FUEL1)));
  } else if (plane == player) {
    wr(throttle, 0);
  }
  // Catches the step that has just emptied the last tank, which the branches above saw as still
  // holding fuel.
  if (plane == player && rd32(tank1) <= 0 && rd32(tank2) <= 0) wr(throttle, 0);
  // Set for any plane handled here and not cleared when fuel is added.
  if (rd32(tank1) + rd32(tank2) <= LOW_FUEL) engi_set_bits(at(plane, OBJ_FLAGS26), OBJ26_LOW_FUEL);
}

// The pilot fades out and in until the last stage ends the mission.
void injury_step() {
  if (ds_rd8(KV_INJURY) != INJURY_FADING) return;
  if ((timer32_dec(KV_INJURY_TIMER) & 0xFFFF) != 0) return;
  int16_t stage = rd(KV_INJURY_STAGE);
  // Phase 1 means a fade-out has just finished. The stage advances only then, so a full out-and-in
  // cycle counts as one stage.
  if (ds_rd8(KV_INJURY_PHASE) == 1) {
    wr(KV_INJURY_STAGE, ++stage);
    if (stage == INJURY_LAST_STAGE) {
      ds_wr8(KV_INJURY, INJURY_ENDED);
      flight_calls().end_request(1);
    } else {
      engine_calls.pal_fx_set(PAL_FX_INJURY, 0, -1);
      wr_i32(KV_INJURY_TIMER, INJURY_IN_TIME);
      ds_wr8(KV_INJURY_PHASE, 0);
    }
  } else {
    // The fatal stage has its own palette argument and duration for the fade-out; when that ends,
    // the stage is raised and compared with the last one.
    const bool last = stage == INJURY_FATAL_STAGE;
    engine_calls.pal_fx_set(PAL_FX_INJURY, 1, last ? PAL_FX_INJURY_FATAL : -1);
    wr_i32(KV_INJURY_TIMER, last ? INJURY_OUT_TIME_FATAL : INJURY_OUT_TIME);
    ds_wr8(KV_INJURY_PHASE, 1);
  }
}

// A leak drains its quantity by amount per step; at 0 it stops.
void oil_leak(uint16_t flag, uint16_t oil) {
  if (ds_rd8(flag) == 0) return;
  const int32_t left = rd(oil) - int32_t{dt_scale(OIL_LEAK_RATE)};
  if (left < 0) {
    wr(oil, 0);
    ds_wr8(flag, 0);
  } else {
    wr(oil, left);
  }
}

void fuel_state(uint16_t plane, int32_t tank1, int32_t tank2) {
  // The states exclude one another, worst first, so an empty plane does not also get the low-fuel
  // advice.
  if (tank1 <= 0 && tank2 <= 0) {
    ds_wr8(KV_OUT_OF_FUEL, 1);
    ds_wr8(KV_ADVICE_NO_FUEL, 1);
  } else if (tank1 + tank2 <= LOW_FUEL) {
    // The lamp doubles as the memory that the advice was given, so it must be tested before it is
    // lit.
    if ((ds_rd8(KV_ENGINE_LAMPS) & LAMP_LOW_FUEL) == 0) ds_wr8(KV_ADVICE_LOW_FUEL, 1);
    engi_set_bits(KV_ENGINE_LAMPS, LAMP_LOW_FUEL);
  } else if (tank2 <= 0 && (ds_rd8(at(plane, OBJ_FLAGS26)) & OBJ26_DROP_TANK) != 0) {
    ds_wr8(KV_ADVICE_TANK_DRY, 1);
  }
}

void damage_display(int16_t accumulated) {
  // Searched from the highest band down, so the worst one exceeded wins. Damage below all bands
  // leaves the shown values unchanged.
  for (int16_t band = 3; band >= 1; --band) {
    if (accumulated > DISPLAY_BANDS[band - 1]) {
      wr(KV_DAMAGE_SHOWN1, band);
      wr(KV_DAMAGE_SHOWN2, band);
      break;
    }
  }
  if (accumulated > DISPLAY_CHANGED_ABOVE) ds_wr8(KV_DAMAGE_CHANGED, 1);
}

void eng_full_model(uint16_t plane, bool down) {
  const uint8_t fm_flags = ds_rd8(at(plane, PLANE_FM + FM_FLAGS));
  // At most one of the two reactions runs per call, the near-limit warning being tested first;
  // neither runs for a plane already down.
  if (!down && ds_rd8(KV_REALISM_DAMAGE) != 0 && (fm_flags & FMF_NEAR_LIMIT) != 0) {
    flight_calls().warn_tick(KV_WARN_STRESS);
  } else if (!down && (fm_flags & FMF_OVER_LIMIT) != 0) {
    engine_msg_clear_all();
    engine_calls.play(SND_OVERSTRESS, at(plane, OBJ_POS), 0, 1);
    shell_calls().msg_show(shell_calls().str(MSG_OVERSTRESS_GROUP, MSG_OVERSTRESS_INDEX), MSG_OVERSTRESS_LINE, 0);
    plane_shoot_down(plane, CREW_PLAYER_DOWN);
  }
  const int16_t v = rd(at(plane, PLANE_FORWARD_SPEED));
  const uint16_t fmd = ds_rd16(at(plane, PLANE_FM + FM_FMD));
  const int16_t roll_limit = rd(at(fmd, FMD_FAST_ROLL)), all_limit = rd(at(fmd, FMD_FAST_ALL));
  // A limit of 0 in the flight model means there is none.
  if (roll_limit != 0 && roll_limit < v) ds_wr8(KV_ADVICE_SPEED1, 1);
  if (all_limit != 0 && all_limit < v) ds_wr8(KV_ADVICE_SPEED2, 1);
}

// Data-segment offsets of one engine's values, not the values themselves, so engine_heat can serve
// either engine. The initialisers in player_engine_update depend on this field order.
struct Engine {
  uint16_t oil, temp, heat_timer, power;
  uint8_t lamp;
};

// Oil and throttle heat or cool the engine; a hot engine loses power.
void engine_heat(const Engine& e, int16_t throttle) {
  // Low oil acts like extra throttle. Oil at 32640 gives 255 and leaves u equal to the throttle;
  // oil at 12800 gives 100 and adds 155.
  const auto u = static_cast<int16_t>(throttle + 255 - (rd(e.oil) >> 7));
  // Between U_COOLS and U_HEATS, both included, the temperature holds.
  const int16_t rate = u > U_HEATS ? TEMP_RATE : (u >= U_COOLS ? int16_t{0} : static_cast<int16_t>(-TEMP_RATE));
  int16_t temp = static_cast<int16_t>(rd(e.temp) + dt_scale(rate));
  // A stopped engine still lights its lamp when hot but no longer triggers the advice.
  const bool running = rd(e.power) != 0;
  if (temp < 0) {
    temp = 0;
    clear_bits(KV_ENGINE_LAMPS, e.lamp);
  } else if (temp > TEMP_MAX) {
    temp = TEMP_MAX;
    engi_set_bits(KV_ENGINE_LAMPS, e.lamp);
    if (running) ds_wr8(KV_ADVICE_HOT, 1);
  } else if (temp > TEMP_HOT) {
    engi_set_bits(KV_ENGINE_LAMPS, e.lamp);
    if (running) ds_wr8(KV_ADVICE_HOT, 1);
  } else {
    clear_bits(KV_ENGINE_LAMPS, e.lamp);
  }
  wr(e.temp, temp);
  // The countdown runs only above the damage temperature, so cooling down pauses it rather than
  // resetting it.
  if (temp > TEMP_HEAT_DAMAGE && timer16_dec(e.heat_timer) == 0) {
    const int32_t p = rd(e.power) - int32_t{HEAT_POWER_LOSS};
    wr(e.power, p < 0 ? 0 : p);
    wr(e.heat_timer, HEAT_INTERVAL);
  }
}

// An engine knocked down to a little power quits a while later; true when
// it is in that range.
bool engine_failing(uint16_t power, uint16_t deadline) {
  const int16_t p = rd(power);
  if (p < 1 || p > QUIT_POWER_MAX) return false;
  const uint32_t now = ds_rd32(KV_ENGINE_SIM_TIME);
  // The expiry test comes before the idle test, so QUIT_IDLE must not be less than the current
  // time or the engine would quit at once. The first call in the range starts the delay; a later
  // one cuts the power.
  if (ds_rd32(deadline) < now) {
    wr(power, 0);
  } else if (ds_rd32(deadline) == QUIT_IDLE) {
    ds_wr32(deadline, now + QUIT_DELAY);
  }
  return true;
}

}  // namespace

EngineCalls engine_calls = {sx_play, pal_fx_set, nullptr};
// Restores the registered default hook, not the null that the table starts with.
void engine_calls_reset() { engine_calls = {sx_play, pal_fx_set, g_msg_clear_all_default}; }

void engine_calls_default_msg_clear_all(void (*fn)()) {
  // Compared before the default is replaced: a hook that someone else installed differs from the
  // old default and is kept.
  if (engine_calls.msg_clear_all == g_msg_clear_all_default) engine_calls.msg_clear_all = fn;
  g_msg_clear_all_default = fn;
}

void fuel_use() {
  const uint16_t player = ds_rd16(KV_PLAYER_PLANE);
  const bool player_burns = ds_rd8(KV_REALISM_FUEL) != 0;
  const uint16_t list = ds_rd16(KV_PLANE_LIST);
  const auto count = static_cast<int16_t>(ds_rd16(KV_PLANE_COUNT));
  for (int16_t i = 0; i < count; ++i) {
    const uint16_t plane = ds_rd16(at(list, 2u * static_cast<uint16_t>(i)));
    // With fuel realism off the player is skipped entirely, so neither the throttle cut nor the
    // low-fuel bit applies to him here.
    if (obj_alive(plane) == 0 || (plane == player && !player_burns)) continue;
    plane_fuel(plane, player);
  }
}

void player_engine_update() {
  const uint16_t plane = ds_rd16(KV_PLAYER_PLANE);
  const uint16_t state = ds_rd16(at(plane, OBJ_DMG_STATE)), model = ds_rd16(at(plane, OBJ_DMG_MODEL));
  const int16_t engines = static_cast<int16_t>((ds_rd16(at(model, DM_FLAGS)) & DM_ENGINES_MASK) >> 8);
  const uint16_t tank1 = at(state, DS_TANK1), tank2 = at(state, DS_TANK2);
  const uint16_t oil1 = KV_ENGINE1_OIL_TEMP, oil2 = KV_ENGINE2_OIL_TEMP;
  const uint16_t power1 = at(plane, PLANE_FM + FM_POWER1), power2 = at(plane, PLANE_FM + FM_POWER2);

  // Runs before the test for a downed player, so the fading continues after he is down while
  // everything below stops.
  injury_step();
  if (ds_rd8(KV_PLAYER_DOWN) != 0) return;

  oil_leak(KV_LEAK_OIL1, oil1);
  oil_leak(KV_LEAK_OIL2, oil2);
  if (ds_rd8(KV_LEAK_FUEL) != 0) {
    // Scaled by 1024 after dt_scale, which lets the rate itself stay a small number.
    const int32_t left = rd32(tank1) - int32_t{dt_scale(FUEL_LEAK_RATE)} * 1024;
    if (left < 0) {
      wr_i32(tank1, 0);
      ds_wr8(KV_LEAK_FUEL, 0);
    } else {
      wr_i32(tank1, left);
    }
  }

  // One gauge unit is 131072 tank units, so 1310720 shows as 10.
  wr(KV_GAUGE_TANK1, rd32(tank1) >> 17);
  wr(KV_GAUGE_TANK2, rd32(tank2) >> 17);
  fuel_state(plane, rd32(tank1), rd32(tank2));
  damage_display(rd(at(state, DS_ACCUMULATED)));

  const int16_t throttle = rd(at(plane, PLANE_THROTTLE));
  if (engines == 2) {
    const int16_t o1 = rd(oil1), o2 = rd(oil2);
    // The second engine's throttle falls with its share of the oil: throttle 200 with oil 20000
    // and 10000 gives 100. Equal oil leaves the previous value in place.
    if (o1 > o2) {
      wr(at(plane, PLANE_THROTTLE2), ldiv_sat(int32_t{throttle} * o2, o1));
    } else if (o1 < o2) {
      wr(at(plane, PLANE_THROTTLE2), throttle);
    }
  }

  // Reads the flag afresh at each use, because plane_shoot_down runs between the two uses.
  const auto down = [plane] { return (ds_rd8(at(plane, OBJ_FLAGS26)) & OBJ26_DOWN) != 0; };
  if (ds_rd8(KV_SHOOT_DOWN_REQ) != 0 && !down()) plane_shoot_down(plane, CREW_PLAYER_DOWN);
  if (ds_rd8(KV_REALISM_FM_MODE) == REALISM_FM_FULL) eng_full_model(plane, down());

  if (rd(oil1) <= OIL_LAMP_MAX) engi_set_bits(KV_ENGINE_LAMPS, LAMP_OIL1);

  if (ds_rd8(KV_REALISM_ENGINES) != 0) {
    engine_heat({oil1, at(oil1, 2), KV_HEAT_TIMER1, power1, LAMP_HOT1}, throttle);
    if (engines == 2) {
      if (rd(oil2) <= OIL_LAMP_MAX) engi_set_bits(KV_ENGINE_LAMPS, LAMP_OIL2);
      engine_heat({oil2, at(oil2, 2), KV_HEAT_TIMER2, power2, LAMP_HOT2}, throttle);
    }
    // Only a request: it is acted on near the top of the next call, and only if the plane is not
    // down by then.
    if (rd(at(state, DS_LEVEL)) > LEVEL_SHOOT_DOWN) ds_wr8(KV_SHOOT_DOWN_REQ, 1);
  } else {
    clear_bits(KV_ENGINE_LAMPS, LAMP_HOT1 | LAMP_HOT2);
  }

  // Both results are stored before they are combined; calling inside the condition would skip the
  // second engine's deadline whenever the first was failing.
  const bool failing1 = engine_failing(power1, KV_QUIT_DEADLINE1);
  const bool failing2 = engine_failing(power2, KV_QUIT_DEADLINE2);
  if (failing1 || failing2) flight_calls().warn_tick(KV_WARN_ENGINE);
}
