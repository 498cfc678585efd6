// Damage application: the step's damage events against ships and planes,
// the critical hits of planes, sinking and destruction. Three effect
// templates on the data-segment stack serve the whole call: an event may
// spawn the first two of them when it ends.
#include "sim/damage_apply.h"

#include <cassert>

#include "core/codeptr.h"
#include "core/mem.h"
#include "core/wrap.h"
#include "sim/brain_class.h"
#include "sim/brain_exec.h"
#include "sim/damage_load.h"
#include "sim/damage_zones.h"
#include "sim/death.h"
#include "sim/debris.h"
#include "sim/engines.h"
#include "sim/fields.h"
#include "sim/flight_calls.h"
#include "sim/game_rng.h"
#include "sim/guns.h"
#include "sim/impact_effects.h"
#include "sim/object_rec.h"
#include "sim/objects.h"
#include "sim/ordnance.h"
#include "sim/plane_fly.h"
#include "sim/shell_calls.h"
#include "sim/type_data.h"
#include "sound/sx_manager.h"
#include "world/fx_pool.h"
#include "world/matrix.h"
#include "world/orient.h"
#include "world/vec_math.h"

using namespace fields;

namespace {

// Works through the step's queue of damage events and turns each into raised damage levels,
// critical hits, sinking or a shoot-down. damage_apply takes the events in order; apply_event
// fills an Event and hands it to ship_event or plane_event, which leave the new level in e and the
// number of effects to spawn in h. When e differs from f, object_destroyed_notify then handles
// messages, sound and kill credit. Many of the calls out to engines, guns, debris and sound go
// through the damage_calls table, so they can be replaced.
void engine_fuel_use() { fuel_use(); }
void engine_player_update() { player_engine_update(); }

// The entries are matched to the members of DamageCalls by position, so their order must follow
// that struct.
constexpr DamageCalls DAMAGE_CALLS_DEFAULT = {engine_fuel_use, engine_player_update, plane_shoot_down, plane_fire,
                                              station_drop,    debris_spawn,         hit_sound,        hit_spark,
                                              sx_play};

}  // namespace

DamageCalls damage_calls = DAMAGE_CALLS_DEFAULT;

void damage_calls_reset() { damage_calls = DAMAGE_CALLS_DEFAULT; }

namespace {

constexpr uint16_t NO_WEAPON = 255;  // the weapon class of a collision
constexpr uint16_t POWER_MASK = 0x3F;
constexpr uint16_t ARMOUR_SHIFT = 4, ARMOUR_MASK = 0x0F;
constexpr uint16_t DM_WRECK = 0x8000;        // ships: a wreck shape; planes: limited fires, no crew on destruction
constexpr uint16_t DM_ENGINE_LIMIT = 0x4000;  // planes: limited engine kills
constexpr uint16_t DM_DEBRIS = 0x2000;        // planes: a destroyed engine sheds debris
// The engine count starts at bit 8, so a count of 1 is 0x0100 and misses this mask, while 2 is
// 0x0200 and meets it.
constexpr uint16_t DM_MULTI_ENGINE = 0x0E00;  // planes: more than one engine
constexpr uint16_t SINK_PART_SHIFT = 1, SINK_PART_MASK = 7;
constexpr uint16_t SIZE_SHIFT = 8;
constexpr uint16_t SINK_LIFE_STRIDE = 8;
constexpr uint8_t SHIP30_TORPEDO_SIDE = OBJ30_SCRIPT6;  // torpedoes hit harder
constexpr uint8_t SHIP30_BOMB_SIDE = OBJ30_SCRIPT7;     // bombs hit harder
constexpr uint8_t SHIP27_SUNK = 0x02;
constexpr int16_t SIDE_MULTIPLIER_DRAW = 7;
constexpr int16_t CRIT_DRAW = 1024;
constexpr uint16_t CRIT_COUNT_SHIFT = 8, CRIT_COUNT_MASK = 3;
// The object block bytes a shed engine sets: the burning-engine light on
// the side hit, and the side-0 plane's engine on that side shown stopped.
constexpr uint16_t BLK_STATE0 = 0, BLK_STATE1 = 1, BLK_ENGINE_FIRE = 3, BLK_ENGINE_RUN = 5;
constexpr uint8_t BLK_STATE0_BURNING = 3;
// Messages (group, index) and lines.
constexpr int16_t MSG_HITS = 2, MSG_DAMAGE = 3;
constexpr int16_t MSG_OWN_SIDE_PLANE = 0, MSG_OWN_SIDE_KILL = 1, MSG_OWN_SIDE_SHIP = 2, MSG_KILL_OTHER = 3;
constexpr int16_t MSG_BOMB_HIT = 4, MSG_TORPEDO_HIT = 5, MSG_PLANE_KILL = 6, MSG_SHIP_KILL = 8;
// Added for a victim of side 1: a plane kill is message 6 or 7 for side 0 and 10 or 11 for side 1,
// a ship kill 8 or 9 and 12 or 13.
constexpr int16_t MSG_SIDE1_STEP = 4;
constexpr int16_t MSG_INJURY = 0, MSG_FUEL_LEAK = 1, MSG_OIL_LEAK = 2, MSG_DROP_TANK = 3, MSG_GOING_DOWN = 4;
constexpr int16_t LINE_HIT = 1, LINE_KILL = 2, LINE_WARN = 3;
constexpr uint8_t AI_CLASS_HEAVY = 3;
constexpr uint16_t RADIO_RECORD_BYTES = 26;
constexpr uint16_t RADIO_NAME = 14;    // i32
constexpr uint16_t RADIO_OBJECT = 22;  // u16
constexpr uint16_t RADIO_OBJECT2 = 24;  // u16
constexpr int16_t RADIO_FLAG = 1;

far_ptr da_ds_far(uint16_t off) { return make_far(cur_dgroup, off); }
int16_t fx_base() { return rd(KV_FX_SHAPE_BASE); }
uint16_t da_player() { return ds_rd16(KV_PLAYER_PLANE); }
int16_t draw(int16_t n) { return rng_mod(KV_RNG_SIM, n); }

void da_copy_far(far_ptr dst, far_ptr src, uint16_t n) {
  for (uint16_t k = 0; k < n; ++k) far_wr8(far_at(dst, k), far_rd8(far_at(src, k)));
}

uint8_t ai_class(uint16_t plane) { return ds_rd8(u16(plane_aircraft_rec(plane) + AIRCRAFT_AI_CLASS)); }

// The power word less loss, not below 0.
void lose_power(uint16_t word, int16_t loss) {
  // The subtraction is done in int, so a large loss cannot wrap round to a positive power: 100
  // less 300 gives -200 and stores 0.
  const int32_t r = rd(word) - loss;
  wr(word, r < 0 ? 0 : r);
}

// The low bits of the class word are the weapon class; the type, read elsewhere as the bullet's
// power, sits above them and is masked off here.
uint16_t weapon_class(far_ptr item) {
  return item == 0 ? NO_WEAPON : static_cast<uint16_t>(far_rd16(far_at(item, ORD_CLASS)) & ORD_CLASS_NUM_MASK);
}

// One event's working set.
struct Event {
  uint16_t v;       // the object damaged
  far_ptr item;     // 0 for a collision
  uint16_t cls;     // O
  int32_t amount;   // A
  uint16_t r;       // svec: the hit point in v's frame
  uint16_t t0, t1;  // the call's first two templates
  // Equal levels at the end mean that nothing changed, and apply_event then skips the
  // notification.
  int16_t f, e;     // the level before and after
  // 1 spawns t0, 2 spawns t0 and t1, so a lone effect must be built in t0.
  int h;            // templates spawned at the end
};

// var is the address of a data-segment word holding the class number, not the number itself.
bool is_class(uint16_t cls, uint16_t var) { return cls == ds_rd16(var); }

// ---- Ships ------------------------------------------------------------------------

void attach(uint16_t t, int16_t shape, uint16_t offset) {
  // Turns a template into an effect that belongs to the damaged object: apply_event has already
  // stored the object in it, and the handler set here replaces the plain animation one.
  ds_wr16(u16(t + FX_SHAPE), u16(shape));
  for (uint16_t k = 0; k < SVEC_SIZE; ++k) ds_wr8(u16(t + FXI_OFFSET + k), ds_rd8(u16(offset + k)));
  ds_wr32(u16(t + FX_HANDLER), codeptr_far(FXI_STUB_ATTACHED));
}

void ship_sink(Event& ev, uint16_t model, uint16_t state, bool torpedo_fx) {
  const uint16_t m = ds_rd16(model);
  const uint16_t v = ev.v;
  if ((m & DM_WRECK) != 0) {
    // A model with a wreck shape changes its look and gets no sinking effect; only a torpedo's own
    // hit effect, already in t0, is left to spawn.
    wr(u16(v + OBJ_SHAPE), wreck_shape(v));
    ev.h = torpedo_fx ? 1 : 0;
  } else {
    StackMark mark;
    // A torpedo hit has filled t0 with its own effect, so the sinking effect goes into t1;
    // otherwise it takes t0.
    const uint16_t x = torpedo_fx ? ev.t1 : ev.t0;
    // Bits 1 to 3 of the model word pick the part at which the sinking effect sits: a word ending
    // in binary 0110 gives part 3.
    const uint16_t part = (m >> SINK_PART_SHIFT) & SINK_PART_MASK;
    const uint16_t off = stk_alloc(SVEC_SIZE);
    vec_rotate(u16(model + DM_SHIP_ZONES + DM_SHIP_ZONE_BYTES * part), obj_matrix_t(ds_rd16(u16(v + OBJ_ORIENT))), off);
    ds_wr16(u16(x + FX_CLASS), FX_CLASS_SINKING);
    attach(x, add16(fx_base(), FX_SHAPE_SINKING), off);
    for (uint16_t k = 0; k < LVEC_SIZE; ++k) ds_wr8(u16(x + FX_POS + k), ds_rd8(u16(v + OBJ_POS + k)));
    ladd_v(u16(x + FX_POS), off);
    const uint16_t size = (m & DM_SHIP_SIZE_MASK) >> SIZE_SHIFT;
    assert(size <= DM_SHIP_SIZE_MAX);  // the loader refuses larger size classes
    // The life table has one entry every 8 bytes, so size class 2 reads the word at offset 16.
    ds_wr16(u16(x + FXI_LIFE), ds_rd16(u16(KV_SINK_LIFE + SINK_LIFE_STRIDE * size)));
    ev.h = torpedo_fx ? 2 : 1;
  }
  // The level and every part word are filled, because a ship can get here by the big-hit draw with
  // its stored level still lower.
  wr(u16(state + DS_LEVEL), DMG_LEVEL_FULL);
  const uint16_t words = ds_rd16(u16(state + DS_ZONE_WORDS));
  const uint16_t n = m & DM_ZONES_MASK;
  for (uint16_t j = 0; j < n; ++j) wr(u16(words + 2 * j), DMG_LEVEL_FULL);
  ds_wr8(u16(v + OBJ_FLAGS27), u8(ds_rd8(u16(v + OBJ_FLAGS27)) | SHIP27_SUNK));
  brain_set_state(u16(v + OBJ_BRAIN), KV_STATE_SHIP_SINKING);
  ev.e = DMG_LEVEL_FULL;
}

// The part nearest the hit point below the near limit, 0 when none is or
// the model has no parts.
uint16_t nearest_part(uint16_t model, uint16_t point) {
  const uint16_t n = ds_rd16(model) & DM_ZONES_MASK;
  uint16_t z = 0;
  uint32_t best = SHIP_PART_NEAR;
  for (uint16_t j = 0; j < n; ++j) {
    const uint32_t d = vdist(point, u16(model + DM_SHIP_ZONES + DM_SHIP_ZONE_BYTES * j));
    // The strict comparison lets the lower index win a tie. The caller cannot tell a hit near part
    // 0 from one near no part: both raise part 0.
    if (d < best) {
      best = d;
      z = j;
    }
  }
  return z;
}

void ship_event(Event& ev) {
  const uint16_t model = ds_rd16(u16(ev.v + OBJ_DMG_MODEL));
  const uint16_t state = ds_rd16(u16(ev.v + OBJ_DMG_STATE));
  const uint16_t m = ds_rd16(model);
  const bool torpedo = is_class(ev.cls, KV_CLASS_TORPEDO);
  if (is_class(ev.cls, KV_CLASS_BULLET)) {
    const uint16_t power = (far_rd16(far_at(ev.item, ORD_CLASS)) >> ORD_CLASS_TYPE_SHIFT) & POWER_MASK;
    // A bullet weaker than the armour leaves e equal to f, so it has no effect and makes no
    // message. Equal power gets through: power 5 stops at armour 6 but not at 5.
    if (power < ((m >> ARMOUR_SHIFT) & ARMOUR_MASK)) return;
  }
  // A ship whose level is already full goes straight to sinking, whatever hit it. At exactly full,
  // e ends equal to f and nobody is notified.
  if (ev.f >= DMG_LEVEL_FULL) {
    ship_sink(ev, model, state, false);
    return;
  }
  const uint8_t f30 = ds_rd8(u16(ev.v + OBJ_FLAGS30));
  // The one added to the draw keeps the multiplier from being 0.
  if (((f30 & SHIP30_TORPEDO_SIDE) != 0 && torpedo) ||
      ((f30 & SHIP30_BOMB_SIDE) != 0 && is_class(ev.cls, KV_CLASS_BOMB)))
    ev.amount = mul32(ev.amount, draw(SIDE_MULTIPLIER_DRAW) + 1);
  const uint16_t z = nearest_part(model, ev.r);
  // A long multiply: the low 32 bits of the product, then an arithmetic shift.
  int32_t d = sar32(mul32(ev.amount, int32_t{rd(u16(model + DM_MUL))}), 10);
  if (d > DMG_LEVEL_FULL) d = DMG_LEVEL_FULL;
  const uint16_t level = u16(state + DS_LEVEL);
  // The sum is held in 32 bits and capped before it is stored, so the 16-bit level cannot wrap.
  const int32_t raised = rd(level) + d;
  wr(level, raised > DMG_LEVEL_FULL ? DMG_LEVEL_FULL : raised);
  // A model without parts has an empty part array: no word to raise.
  if ((m & DM_ZONES_MASK) != 0) {
    const uint16_t word = u16(ds_rd16(u16(state + DS_ZONE_WORDS)) + 2 * z);
    int16_t w = rd(word);
    if (w != DMG_LEVEL_FULL) {
      const int32_t sum = w + d;
      w = s16(static_cast<uint32_t>(sum > DMG_LEVEL_FULL ? DMG_LEVEL_FULL : sum));
      wr(word, w);
    }
    // One full part is enough to fill the level of the whole ship, however little the rest has
    // taken.
    if (w >= DMG_LEVEL_FULL) wr(level, DMG_LEVEL_FULL);
  }
  ev.e = rd(level);
  bool sink = ev.e > DMG_LEVEL_FULL - 1;
  // The critical draw is made only when this one event raised the level by more than BIG_HIT_STEP.
  // It raises e alone; ship_sink, which follows for a torpedo or any other weapon, writes the full
  // level to the state.
  if (sub16(ev.e, ev.f) > BIG_HIT_STEP && draw(CRIT_DRAW) <= BIG_HIT_CHANCE) {
    ev.e = DMG_LEVEL_FULL;
    sink = true;
  }
  if (!torpedo) {
    if (sink) ship_sink(ev, model, state, false);
    return;
  }
  attach(ev.t0, add16(fx_base(), FX_SHAPE_TORPEDO_HIT), ev.r);
  // The effect's world position comes from the torpedo itself, while its offset is the hit point
  // in the ship's frame.
  da_copy_far(da_ds_far(u16(ev.t0 + FX_POS)), far_at(ev.item, ORD_POS), LVEC_SIZE);
  if (ev.e <= DMG_LEVEL_FULL - 1) {
    ev.h = 1;
    return;
  }
  ship_sink(ev, model, state, true);
}

// ---- Planes -------------------------------------------------------------------------

bool twin(uint16_t m) { return ((m & DM_ENGINES_MASK) >> 8) == 2; }
bool single(uint16_t m) { return ((m & DM_ENGINES_MASK) >> 8) == 1; }
// Gives the address of the power word, not its value, so callers can both read and write it.
uint16_t power_word(uint16_t v, bool second) { return u16(v + PLANE_FM + (second ? FM_POWER2 : FM_POWER1)); }

bool critical(uint16_t state, int16_t k, uint16_t chances) {
  // The counter goes up by CRIT_STEP whether or not the check succeeds, and the chance is picked
  // by its old value. Bits 8 and 9 are the index: a counter of 592 (0x250) uses chance 2.
  const int16_t c = rd(u16(state + DS_CRITICAL));
  wr(u16(state + DS_CRITICAL), add16(c, CRIT_STEP));
  return k < rd(u16(chances + 2 * ((static_cast<uint16_t>(c) >> CRIT_COUNT_SHIFT) & CRIT_COUNT_MASK)));
}

// The band of g among the widths at table (n of them): 0..n-1, n beyond;
// the sum of the widths before it in *below.
int da_band(uint16_t table, int n, int16_t g, int16_t* below) {
  // With widths 100, 200 and 50, g = 250 passes 100 and stops at 300: band 1, with 100 below. A g
  // equal to a running sum still belongs to the lower band.
  int16_t sum = 0;
  for (int i = 0; i < n; ++i) {
    const int16_t next = add16(sum, rd(u16(table + 2 * i)));
    if (g <= next) {
      *below = sum;
      return i;
    }
    sum = next;
  }
  *below = sum;
  return n;
}

void computer_critical(uint16_t v, uint16_t m, uint16_t state, int16_t k, int16_t g, uint16_t r) {
  if (!critical(state, k, KV_CRIT_CHANCE_AI)) return;
  const uint8_t c = ai_class(v);
  const uint16_t table = c == 1 || c == 2 ? KV_CRIT_BANDS_AI1 : (c == AI_CLASS_HEAVY ? KV_CRIT_BANDS_AI3 : KV_CRIT_BANDS_AI0);
  int16_t below = 0;
  const int b = da_band(table, CRIT_BANDS_AI, g, &below);
  // How far g reaches into its band. It serves as a second random number, here compared with the
  // per-class limits.
  const int16_t over = sub16(g, below);
  switch (b) {
    case 0:
      // The flag makes this loss happen once per plane. A plane with more than one engine takes no
      // harm from this band or from band 4.
      if (single(m) && (ds_rd8(u16(v + OBJ_FLAGS26)) & OBJ26_ENGINE_OUT) == 0) {
        wr(power_word(v, false), sub16(rd(power_word(v, false)), CRIT_ENGINE_LOSS));
        ds_wr8(u16(v + OBJ_FLAGS26), u8(ds_rd8(u16(v + OBJ_FLAGS26)) | OBJ26_ENGINE_OUT));
      }
      break;
    case 1:
      // A model without the wreck bit always burns; one with it burns only if over is within the
      // limit for its aircraft class.
      if ((m & DM_WRECK) == 0 || rd(u16(KV_CRIT_FIRE_LIMIT + 2 * c)) >= over) damage_calls.plane_fire(v, state, over);
      break;
    case 2: damage_calls.station_drop(u16(v + OBJ_GUN_LIST), r); break;
    case 3:
      damage_calls.plane_shoot_down(v, CREW_LEVEL_FIRST);
      // The level goes straight into the state and ev.e is left alone. The caller's e already
      // differs from f here, so the notification still runs, and it reads the level from the state
      // to see that the plane is dead.
      wr(u16(state + DS_LEVEL), DMG_LEVEL_FULL);
      break;
    case 4:
      if (single(m) && ((m & DM_ENGINE_LIMIT) == 0 || rd(u16(KV_CRIT_ENGINE_LIMIT + 2 * c)) >= over)) {
        wr(power_word(v, false), 0);
        damage_calls.plane_shoot_down(v, 1);
        wr(u16(state + DS_LEVEL), DMG_LEVEL_FULL);
      }
      break;
    default: break;
  }
}

void player_critical(uint16_t v, uint16_t m, uint16_t state, int16_t k, int16_t g) {
  // The player's criticals mostly set flags and lower power words, instead of shooting the plane
  // down directly as for computer planes.
  if (!critical(state, k, KV_CRIT_CHANCE_PLAYER)) return;
  int16_t below = 0;
  const int b = da_band(KV_CRIT_BANDS_PLAYER, CRIT_BANDS_PLAYER, g, &below);
  const int16_t over = sub16(g, below);
  switch (b) {
    case 0:
      ds_wr8(KV_INJURY, 1);
      msg_str(MSG_DAMAGE, MSG_INJURY, LINE_WARN);
      break;
    case 1:
      if ((m & DM_WRECK) != 0) {
        ds_wr8(KV_LEAK_FUEL, 1);
        msg_str(MSG_DAMAGE, MSG_FUEL_LEAK, LINE_WARN);
      } else {
        ds_wr8(KV_SHOOT_DOWN_REQ, 1);
        msg_str(MSG_DAMAGE, MSG_GOING_DOWN, LINE_WARN);
      }
      break;
    case 2: {
      const uint16_t f26 = u16(v + OBJ_FLAGS26);
      // Without a drop tank this band does nothing; clearing the bit below means the tank can be
      // hit only once.
      if ((ds_rd8(f26) & OBJ26_DROP_TANK) == 0) break;
      ds_wr8(f26, u8(ds_rd8(f26) & ~OBJ26_DROP_TANK));
      ds_wr32(u16(state + DS_TANK2), 0);
      damage_calls.hit_spark(v, u16(v + OBJ_POS), add16(fx_base(), FX_SHAPE_ENGINE_FIRE));
      damage_calls.play(SND_DROP_TANK_HIT, u16(v + OBJ_POS), 0, 1);
      lsub_v(u16(v + OBJ_POS), KV_DROP_TANK_POINT);
      // The lost tank also damages the plane itself, as a hit at the tank's mounting point, and so
      // may raise the level.
      plane_hit_zone(v, KV_DROP_TANK_POINT, DROP_TANK_HIT);
      const uint16_t crit = u16(state + DS_CRITICAL);
      // The check in damaged runs only while the counter is at or above the level before the hit.
      // A counter the tank has left behind moves up one step to catch up.
      if (rd(crit) < rd(u16(state + DS_LEVEL))) wr(crit, add16(rd(crit), CRIT_STEP));
      msg_str(MSG_DAMAGE, MSG_DROP_TANK, LINE_WARN);
      break;
    }
    case 3: {
      uint16_t flag = 0;
      if (twin(m)) {
        // On a twin, only an odd over starts a leak: engine 1 first, engine 2 the next time, and
        // nothing once both leak.
        if ((over & 1) != 0) flag = ds_rd8(KV_LEAK_OIL1) == 0 ? KV_LEAK_OIL1 : (ds_rd8(KV_LEAK_OIL2) == 0 ? KV_LEAK_OIL2 : 0);
      } else if (ds_rd8(KV_LEAK_OIL1) == 0) {
        flag = KV_LEAK_OIL1;
      }
      if (flag != 0) {
        ds_wr8(flag, 1);
        msg_str(MSG_DAMAGE, MSG_OIL_LEAK, LINE_WARN);
      }
      break;
    }
    case 4:
      // With no stations left there is nothing to knock out and the flag stays as it was.
      if (kv_station_count(u16(v + OBJ_GUN_LIST)) != 0) {
        ds_wr16(KV_STATION_OUT, 1);
        damage_calls.station_drop(u16(v + OBJ_GUN_LIST), 0);
      }
      break;
    // On a twin the lowest bit of over picks the engine: over 7 hits the second, over 6 the first.
    case 5: lose_power(power_word(v, twin(m) && (over & 1) != 0), HIT_ENGINE_LOSS); break;
    case 6:
      // A fatal wound needs a plane already damaged beyond FATAL_WOUND_LEVEL; phase and timer
      // restart so that the new stage begins from its start.
      if (rd(u16(state + DS_LEVEL)) > FATAL_WOUND_LEVEL) {
        ds_wr8(KV_INJURY, 1);
        wr(KV_INJURY_STAGE, INJURY_FATAL_STAGE);
        ds_wr8(KV_INJURY_PHASE, 0);
        ds_wr32(KV_INJURY_TIMER, 0);
      }
      break;
    default: break;
  }
}

void destroyed(Event& ev, uint16_t m, uint16_t state, int16_t g) {
  // A model with the wreck bit is always shot down, and g only picks the crew level. The others
  // burn for a low g, are shot down at CREW_LEVEL_FIRST for a middle one and at level 1 for a high
  // one.
  if ((m & DM_WRECK) != 0)
    damage_calls.plane_shoot_down(ev.v, g < DESTROYED_WRECK_SPLIT ? CREW_LEVEL_FIRST : 1);
  else if (g <= DESTROYED_FIRE_MAX)
    damage_calls.plane_fire(ev.v, state, g);
  else
    damage_calls.plane_shoot_down(ev.v, g > DESTROYED_CREW_MAX ? 1 : CREW_LEVEL_FIRST);
  ev.e = DMG_LEVEL_FULL;
}

void player_down(uint16_t v) {
  // The player's plane does not go through destroyed: a request is raised and the whole plane is
  // set to full damage.
  ds_wr8(KV_SHOOT_DOWN_REQ, 1);
  plane_damage_all(v, DMG_LEVEL_FULL);
}

// Damaged, not destroyed: engine losses, a shed engine, then the critical
// check when the critical counter lies within the levels passed.
void damaged(Event& ev, uint16_t model, uint16_t state, int16_t z, int16_t k, int16_t g) {
  const uint16_t v = ev.v;
  const uint16_t m = ds_rd16(model);
  const bool own = v == da_player();
  const int16_t c = rd(u16(state + DS_CRITICAL));
  const auto check = [&] {
    if (own)
      player_critical(v, m, state, k, g);
    else
      computer_critical(v, m, state, k, g, ev.r);
  };
  // True only for the event that brings the level to one below full; later hits at that level do
  // not repeat the engine loss.
  if (ev.f <= DMG_LEVEL_FULL - 2 && ev.e == DMG_LEVEL_FULL - 1) {
    if (own) {
      lose_power(power_word(v, twin(m) && (g & 1) != 0), HIT_ENGINE_LOSS);
      if (ev.f <= c && c <= DMG_LEVEL_FULL - 2) check();
      return;
    }
    // A computer plane is only marked here, with no loss of power, and goes on to the critical
    // check. The mark also keeps band 0 of computer_critical from taking power later.
    if (single(m)) ds_wr8(u16(v + OBJ_FLAGS26), u8(ds_rd8(u16(v + OBJ_FLAGS26)) | OBJ26_ENGINE_OUT));
  } else if ((m & DM_MULTI_ENGINE) != 0 && !own) {
    const auto engines = static_cast<int16_t>((m & DM_ENGINES_MASK) >> 8);
    const uint16_t words = ds_rd16(u16(state + DS_ZONE_WORDS));
    // Zones 0 to engines - 1 are the engines, so z is both the zone hit and the number of the
    // engine to shed.
    if ((m & DM_DEBRIS) != 0 && z < engines && rd(u16(words + 2 * z)) >= ZONE_DESTROYED) {
      damage_calls.debris_spawn(v, z);
      const uint16_t centre = u16(model + DM_PLANE_ZONES + DM_PLANE_ZONE_BYTES * z);
      attach(ev.t0, add16(fx_base(), FX_SHAPE_ENGINE_FIRE), centre);
      ev.h = 1;
      const uint16_t blk = ds_rd16(u16(v + OBJ_BLOCK));
      // The sign of the zone's x picks the side, 1 for positive, and indexes the paired bytes of
      // the object block.
      const uint16_t right = rd(u16(centre + SVEC_X)) > 0 ? 1 : 0;
      ds_wr8(u16(blk + BLK_ENGINE_FIRE + right), 1);
      ds_wr8(u16(blk + BLK_STATE1), 0);
      ds_wr8(u16(blk + BLK_STATE0), BLK_STATE0_BURNING);
      if (ds_rd8(u16(v + OBJ_SIDE)) == 0) ds_wr8(u16(blk + BLK_ENGINE_RUN + right), 0);
      damage_calls.plane_shoot_down(v, 1);
      // Raising e to full gets the loss notified and widens the window of the critical check
      // below.
      ev.e = DMG_LEVEL_FULL;
    }
  }
  // The counter must lie from f up to, but not including, e. With f 300 and e 500, a counter of
  // 400 is checked, while 299 and 500 are not.
  if (c < ev.f || c >= ev.e) return;
  check();
}

void plane_event(Event& ev) {
  const uint16_t v = ev.v;
  const uint16_t model = ds_rd16(u16(v + OBJ_DMG_MODEL));
  const uint16_t state = ds_rd16(u16(v + OBJ_DMG_STATE));
  const uint16_t m = ds_rd16(model);
  // Both numbers are drawn before any return, so every plane event takes two draws, even when the
  // model has no zones. k decides whether a critical happens, g which one.
  const int16_t k = draw(CRIT_DRAW);
  const int16_t g = draw(CRIT_DRAW);
  if ((m & DM_ZONES_MASK) == 0) return;
  const bool own = v == da_player();
  const bool collision = ev.item == 0;
  const auto engines = static_cast<int16_t>((m & DM_ENGINES_MASK) >> 8);
  // plane_hit_zone does the damage and returns the zone it hit, so the zone word and the level
  // must be read after it.
  const int16_t z = plane_hit_zone(v, ev.r, ev.amount);
  const int16_t word = rd(u16(ds_rd16(u16(state + DS_ZONE_WORDS)) + 2 * z));
  const uint16_t level = u16(state + DS_LEVEL);
  // A destroyed zone that is not an engine destroys the whole plane, whatever its level says. A
  // destroyed engine does not.
  if (z < engines || word < ZONE_DESTROYED) {
    ev.e = rd(level);
    // Collisions are settled apart and return early, since they have no item and the code further
    // down reads the item's owner.
    if (collision) {
      if (ev.e == ev.f) return;
      if (ev.e < DMG_LEVEL_FULL) {
        damaged(ev, model, state, z, k, g);
      } else if (own) {
        player_down(v);
      } else {
        destroyed(ev, m, state, g);
      }
      return;
    }
  } else {
    wr(level, DMG_LEVEL_FULL);
    if (collision) {
      ev.e = DMG_LEVEL_FULL;
      if (ev.f == DMG_LEVEL_FULL) return;
      if (own)
        player_down(v);
      else
        destroyed(ev, m, state, g);
      return;
    }
    ev.e = DMG_LEVEL_FULL;
  }
  const uint16_t acc = u16(state + DS_ACCUMULATED);
  // Adds up how far weapons have raised the level; collisions have returned before this.
  wr(acc, add16(rd(acc), sub16(ev.e, ev.f)));
  // With no change in level apply_event sends no notification, so the warning for hitting one's
  // own side has to come from here.
  if (ev.e == ev.f) {
    const uint16_t p = da_player();
    if (far_rd16(far_at(ev.item, ORD_OWNER)) == p && v != p && ds_rd8(u16(v + OBJ_SIDE)) == ds_rd8(u16(p + OBJ_SIDE)))
      msg_str(MSG_HITS, MSG_OWN_SIDE_PLANE, LINE_WARN);
    return;
  }
  if (ev.e > DMG_LEVEL_FULL - 1) {
    if (own) {
      // Set only when a weapon destroys the player's plane; a collision calls player_down without
      // it.
      ds_wr8(KV_PLAYER_DESTROYED, 1);
      player_down(v);
    } else {
      destroyed(ev, m, state, g);
    }
    return;
  }
  damaged(ev, model, state, z, k, g);
}

// ---- The queue ----------------------------------------------------------------------

uint16_t new_template() {
  // The template lives on the data-segment stack until the mark in damage_apply is released.
  const uint16_t t = stk_alloc(FX_REC_SIZE);
  for (uint16_t k = 0; k < FX_REC_SIZE; ++k) ds_wr8(u16(t + k), 0);
  ds_wr16(u16(t + FX_CLASS), FXI_CLASS_DUST);
  ds_wr16(u16(t + FX_RANGE), FXI_RANGE);
  ds_wr8(u16(t + FX_PARAM), FX_TEMPLATE_PARAM);
  return t;
}

void spawn(uint16_t t) {
  const far_ptr e = fx_spawn(t);
  // The state is cleared in the spawned effect, not in the template; 0 means there is no effect to
  // touch.
  if (e != 0) far_wr8(far_at(e, FX_STATE), 0);
}

void apply_event(uint16_t rec, const uint16_t t[3]) {
  StackMark mark;
  // attach may have changed the handlers during an earlier event, so every event starts by putting
  // the animation handler back.
  for (int i = 0; i < 3; ++i) ds_wr32(u16(t[i] + FX_HANDLER), codeptr_far(FXI_STUB_ANIM));
  Event ev{};
  ev.item = ds_rd32(u16(rec + DMG_ITEM));
  ev.v = ds_rd16(u16(rec + DMG_OBJECT));
  const int16_t a = rd(u16(rec + DMG_AMOUNT));
  ev.cls = weapon_class(ev.item);
  ev.t0 = t[0];
  ev.t1 = t[1];
  // DMG_COLLISION is a marker in the amount field and not a quantity, so it is tested before any
  // scaling.
  if (a == DMG_COLLISION)
    ev.amount = DMG_COLLISION_EFFECT;
  else if (is_class(ev.cls, KV_CLASS_BOMB) || is_class(ev.cls, KV_CLASS_TORPEDO))
    ev.amount = mul32(int32_t{a}, DMG_HEAVY_FACTOR);
  else
    ev.amount = a;
  const uint16_t v = ev.v;
  // With damage realism off, a weapon hit on the player makes only its sound. Collisions have no
  // item and still count.
  if (v == da_player() && ev.item != 0 && ds_rd8(KV_REALISM_DAMAGE) == 0) {
    damage_calls.hit_sound(ev.item, v);
    return;
  }
  if (obj_alive(v) == 0 || (ds_rd8(u16(v + OBJ_FLAGS26)) & OBJ26_DOWN) != 0) return;
  ds_wr16(u16(t[0] + FXI_OBJECT), v);
  ds_wr16(u16(t[1] + FXI_OBJECT), v);
  ev.r = stk_alloc(SVEC_SIZE);
  // A collision has no impact position, so its hit point stays zero, the object's own origin.
  for (uint16_t k = 0; k < SVEC_SIZE; ++k) ds_wr8(u16(ev.r + k), 0);
  if (ev.item != 0) {
    const uint16_t d = stk_alloc(LVEC_SIZE);
    const uint16_t s = stk_alloc(SVEC_SIZE);
    da_copy_far(da_ds_far(d), far_at(ev.item, ORD_POS), LVEC_SIZE);
    // World positions are 32 bits wide and the svec 16, so the difference is taken before
    // narrowing.
    lsub(d, u16(v + OBJ_POS));
    l2v(s, d);
    vec_rotate(s, obj_matrix_t(ds_rd16(u16(v + OBJ_ORIENT))), ev.r);
  }
  ev.f = rd(ds_rd16(u16(v + OBJ_DMG_STATE)));
  ev.e = ev.f;
  const uint8_t kind = ds_rd8(u16(v + OBJ_KIND));
  if (kind == KIND_SHIP)
    ship_event(ev);
  else if (kind == KIND_PLANE)
    plane_event(ev);
  else
    return;
  if (ev.e != ev.f) object_destroyed_notify(v, ev.item);
  if (ev.h >= 1) spawn(t[0]);
  if (ev.h == 2) spawn(t[1]);
}

}  // namespace

int16_t damage_apply() {
  damage_calls.fuel_use();
  {
    StackMark mark;
    const uint16_t t[3] = {new_template(), new_template(), new_template()};
    const uint16_t events = ds_rd16(KV_DMG_EVENTS);
    // The count is read once, so an event queued while the loop runs is not applied in this pass.
    const int16_t n = rd(KV_DMG_USED);
    for (int16_t i = 0; i < n; ++i) apply_event(u16(events + DMG_EVENT_SIZE * static_cast<uint16_t>(i)), t);
  }
  damage_calls.player_engine_update();
  return 0;
}

void object_destroyed_notify(uint16_t obj, far_ptr item) {
  // Without a weapon there is no owner to credit, so collisions end here without message, sound or
  // credit.
  if (item == 0) return;
  const uint16_t cls = far_rd16(far_at(item, ORD_CLASS));
  const bool dead = rd(ds_rd16(u16(obj + OBJ_DMG_STATE))) > DMG_LEVEL_FULL - 1;
  const uint8_t kind = ds_rd8(u16(obj + OBJ_KIND));
  const bool plane = kind == KIND_PLANE;
  const uint16_t owner = far_rd16(far_at(item, ORD_OWNER));
  const uint16_t p = da_player();
  const uint8_t side = ds_rd8(u16(obj + OBJ_SIDE));
  if (owner != p) {
    // A kill by someone else is reported on the radio only when a plane was destroyed and the
    // shooter belongs to the player's flight.
    if (plane && dead && ds_rd16(u16(owner + OBJ_FLIGHT)) == ds_rd16(u16(p + OBJ_FLIGHT))) {
      StackMark mark;
      const uint16_t rec = stk_alloc(RADIO_RECORD_BYTES);
      for (uint16_t i = 0; i < RADIO_RECORD_BYTES; ++i) ds_wr8(u16(rec + i), 0);
      ds_wr16(u16(rec + RADIO_OBJECT), obj);
      ds_wr16(u16(rec + RADIO_OBJECT2), obj);
      ds_wr32(u16(rec + RADIO_NAME), 0);
      flight_calls().radio_queue7(ai_class(obj) == 0 ? RADIO_KILL_AI0 : RADIO_KILL_OTHER, rec, RADIO_FLAG);
    }
  } else {
    const bool same = side == ds_rd8(u16(p + OBJ_SIDE));
    const int16_t side1 = side == 1 ? MSG_SIDE1_STEP : 0;
    if (plane && dead) {
      if (same) {
        if (obj != p) msg_str(MSG_HITS, MSG_OWN_SIDE_KILL, LINE_WARN);
      } else if (ds_rd8(u16(obj + PLANE_PILOT)) >= ACE_SLOT_MIN) {
        const far_ptr buf = make_far(ACE_BUFFER_SEG, 0);
        uint16_t n = 0;
        const auto append = [&](uint16_t text) {
          // Copies up to the closing zero but not the zero itself, so that the next piece joins
          // on; n carries the position from one call to the next.
          for (uint8_t b; (b = ds_rd8(text)) != 0; text = u16(text + 1)) far_wr8(far_at(buf, n++), b);
        };
        append(KV_ACE_TEXT_BEFORE);
        const uint16_t profile = ds_rd16(u16(ds_rd16(KV_PILOT_INDEX) + 2 * ds_rd8(u16(obj + PLANE_PILOT))));
        append(u16(profile + PP_NAME));
        append(KV_ACE_TEXT_AFTER);
        far_wr8(far_at(buf, n), 0);
        shell_calls().msg_show(buf, LINE_KILL, 0);
      } else {
        msg_str(MSG_HITS, add16(MSG_PLANE_KILL + side1, ai_class(obj) == AI_CLASS_HEAVY ? 1 : 0), LINE_KILL);
      }
    } else if (same) {
      if (plane && obj != p) msg_str(MSG_HITS, MSG_OWN_SIDE_PLANE, LINE_WARN);
      if (kind == KIND_SHIP) msg_str(MSG_HITS, MSG_OWN_SIDE_SHIP, LINE_WARN);
    } else if (dead) {
      if (kind == KIND_SHIP) {
        // Two steps lead to the type record: the ship's type byte gives a slot, and the slot picks
        // the record's address.
        const uint8_t slot = ds_rd8(u16(KV_SHIP_SLOT + ds_rd8(u16(obj + OBJ_TYPE))));
        const uint16_t rec = ds_rd16(u16(ds_rd16(KV_SHIP_RECS) + 2 * slot));
        msg_str(MSG_HITS, add16(MSG_SHIP_KILL + side1, ds_rd8(u16(rec + SHIP_TYPE_FLAG108)) == 1 ? 1 : 0), LINE_KILL);
      } else if (side == 1) {
        msg_str(MSG_HITS, MSG_KILL_OTHER, LINE_KILL);
      }
    } else if (is_class(cls & ORD_CLASS_NUM_MASK, KV_CLASS_BOMB)) {
      msg_str(MSG_HITS, MSG_BOMB_HIT, LINE_HIT);
    } else if (is_class(cls & ORD_CLASS_NUM_MASK, KV_CLASS_TORPEDO)) {
      msg_str(MSG_HITS, MSG_TORPEDO_HIT, LINE_HIT);
    }
  }
  damage_calls.hit_sound(item, obj);
  // Runs for any owner, not just the player, and for hits as well as kills; the last argument
  // tells them apart.
  shell_calls().kill_credit(owner, obj, s16(cls & ORD_CLASS_NUM_MASK), s16((cls >> ORD_CLASS_TYPE_SHIFT) & POWER_MASK),
                            0, dead ? 1 : 0);
}

void msg_str(int16_t group, int16_t index, int16_t line) {
  shell_calls().msg_show(shell_calls().str(group, index), line, 0);
}
