// Shot down, going down, on fire and death of planes.
#include "sim/death.h"

#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"
#include "core/wrap.h"
#include "sim/ai_outside.h"
#include "sim/brain_class.h"
#include "sim/brain_exec.h"
#include "sim/damage_load.h"
#include "sim/fields.h"
#include "sim/fm_state.h"
#include "sim/fmd_rec.h"
#include "sim/flight_calls.h"
#include "sim/game_rng.h"
#include "sim/guns.h"
#include "sim/impact_effects.h"
#include "sim/object_rec.h"
#include "sim/parachutes.h"
#include "sim/plane_fly.h"
#include "sim/waypoints.h"
#include "sound/sx_manager.h"
#include "world/flight_services.h"

using namespace fields;

// Takes a plane from being shot down to being dead. plane_shoot_down either crashes it at once or
// enters the going-down state, whose handler state_going_down steers it, lets the crew jump and
// flies it until it meets the surface; crash then hands it to plane_die, which enters the dead
// state. Between steps the going-down state lives in the brain's scratch record: GD_WORD holds the
// count of parachutes left along with the level, pending and bailing flags, and GD_TIMER the wait
// before the next jump. plane_fire joins the same path after an engine fire.
DeathSound death_sound = {sx_play};

void death_sound_reset() { death_sound = {sx_play}; }

namespace {

constexpr uint16_t DEATH_RADIO_RECORD_BYTES = 24;
constexpr uint16_t DEATH_RADIO_NAME = 14;        // i32: far pointer of a name text
constexpr uint16_t RADIO_PLANE = 22;       // i16: the named plane
constexpr uint8_t DEATH_OBJ26_DOWN = 0x40;
constexpr uint16_t OBJ_CLASS_GONE = 0x2000;  // class word bit 13
constexpr uint8_t OBJ28_ON_DECK = 0x08;
constexpr int16_t CRASH_MARGIN = 10;
constexpr int16_t LEVEL_PITCH_IN = 200;
constexpr int16_t DIVE_PITCH_IN = -255;
constexpr int16_t FULL_THROTTLE = 255;
constexpr int16_t FULL_ROLL_IN = 255;
constexpr uint16_t DIVE_PITCH = 0xC000;
constexpr int16_t DIVE_TOLERANCE = 50;
constexpr int16_t LEVEL_PITCH_MAX = 8000;
constexpr int16_t LEVEL_ROLL_SPAN = 2000;   // roll + this, unsigned, within 0..3999
constexpr uint16_t LEVEL_ROLL_RANGE = 3999;
constexpr uint8_t FM_FLAGS_GROUND = 0x03;
constexpr uint16_t BLOCK_ENGINE_FIRE = 3;   // object block byte 3 + engine: 1 burning
constexpr int16_t FULL_DAMAGE = 1024;
constexpr int16_t SHAPE_EXPLOSION = 28;
constexpr int32_t DECK_DEATH_ALT = 1;
constexpr int16_t LANDING_DIED = 3;

void death_or8(uint16_t off, uint8_t bits) { ds_wr8(off, u8(ds_rd8(off) | bits)); }
uint16_t scratch(uint16_t p) { return ds_rd16(u16(p + OBJ_BRAIN + BRAIN_SCRATCH)); }
bool is_player(uint16_t p) { return p == ds_rd16(KV_PLAYER_PLANE); }
int16_t gear_height(uint16_t p) { return rd(u16(ds_rd16(u16(p + PLANE_FM + FM_FMD)) + FMD_GEAR_HEIGHT)); }
int16_t death_fx_base() { return rd(KV_FX_SHAPE_BASE); }

// The plane meets the surface g under it: the crash and its end.
void crash(uint16_t p, int16_t g) {
  // The altitude must be set first, since plane_die compares it with DECK_DEATH_ALT. A surface at
  // height 0 leaves a wreck; at another height the plane vanishes.
  ds_wr32(u16(p + OBJ_ALT), static_cast<uint32_t>(int32_t{g}));
  crash_effect(p, g);
  plane_die(p, g != 0 ? 1 : 0);
}

// The player's plane shot down: its engine model stops, and the flight
// shell learns of it.
void mark_player_down(uint16_t p) {
  if (!is_player(p)) return;
  ds_wr8(KV_PLAYER_DOWN, 1);
  ds_wr8(KV_PLAYER_DOWN_SHELL, 1);
}

// The constant exists only to run the registrations during static initialisation, so
// codeptr_register has to work before main starts.
[[maybe_unused]] const bool death_codeptrs_register = [] {
  codeptr_register(PROG_KV, DEATH_GOING_DOWN_FN, codeptr_thunk<state_going_down>);
  codeptr_register(PROG_KV, DEATH_WRECK_ON_DECK_FN, codeptr_thunk<state_wreck_on_deck>);
  codeptr_register(PROG_KV, DEATH_WRECK_UPDATE_FN, codeptr_thunk<wreck_update>);
  codeptr_register(PROG_KV, DEATH_CARRIER_REL_FN, codeptr_thunk<carrier_rel_restore>);
  return true;
}();

}  // namespace

// The radio call goes out only for another plane of the player's flight; the down flag and
// ai_forget_plane apply to whichever plane is passed, the player's included.
void plane_mark_down(uint16_t p) {
  const uint16_t player = ds_rd16(KV_PLAYER_PLANE);
  if (p != player && ds_rd16(u16(p + OBJ_FLIGHT)) == ds_rd16(u16(player + OBJ_FLIGHT))) {
    StackMark mark;
    const uint16_t rec = stk_alloc(DEATH_RADIO_RECORD_BYTES);
    for (uint16_t i = 0; i < DEATH_RADIO_RECORD_BYTES; ++i) ds_wr8(u16(rec + i), 0);
    ds_wr16(u16(rec + RADIO_PLANE), p);
    ds_wr32(u16(rec + DEATH_RADIO_NAME), 0);
    flight_calls().radio_queue7(RADIO_PLANE_DOWN, rec, 0);
  }
  death_or8(u16(p + OBJ_FLAGS26), DEATH_OBJ26_DOWN);
  ai_forget_plane(p);
}

// crew is the starting value of GD_WORD: a head count in the GD_CHUTES_MASK bits, to which
// GD_LEVEL_FIRST may be added. In a mission of kind MISSION_KIND_NO_BAIL the whole word becomes 0,
// so the level flag is lost too and the plane dives straight away.
void plane_shoot_down(uint16_t p, uint16_t crew) {
  const int16_t g = rd(u16(p + PLANE_GROUND_H));
  uint16_t n = 0;
  if (ds_rd8(KV_MISSION_KIND) != MISSION_KIND_NO_BAIL) {
    // The loaded gun stations add to the count: crew 1 with two stations gives 3 parachutes, or 2
    // for the player's plane. The mask test keeps the subtraction from borrowing out of the flag
    // bits when the count is 0.
    n = u16(crew + static_cast<uint16_t>(station_loaded_count(u16(p + OBJ_GUN_LIST))));
    if (is_player(p) && (n & GD_CHUTES_MASK) != 0) n = u16(n - 1);
  }
  plane_mark_down(p);
  // Too low to go down: the plane crashes here and goes straight to the
  // dead state, which the going-down state must not then replace (the DOS
  // program entered it all the same). The player's plane is still marked
  // shot down, which stops its engine model.
  if (int32_t{add16(add16(g, gear_height(p)), CRASH_MARGIN)} >= rd32(u16(p + OBJ_ALT))) {
    crash(p, g);
    mark_player_down(p);
    return;
  }
  const uint16_t s = brain_set_state(u16(p + OBJ_BRAIN), KV_STATE_GOING_DOWN);
  if ((n & GD_CHUTES_MASK) != 0) {
    // Pilots below ACE_SLOT_MIN wait and then draw for the jump in state_going_down; the others
    // start with GD_BAILING set and skip the draw.
    if (ds_rd8(u16(p + PLANE_PILOT)) < ACE_SLOT_MIN) {
      ds_wr32(u16(s + GD_TIMER), BAIL_FIRST_WAIT);
      n |= GD_PENDING;
    } else {
      n |= GD_PENDING | GD_BAILING;
    }
  }
  ds_wr16(u16(s + GD_WORD), n);
  const bool level = (n & GD_LEVEL_FIRST) != 0;
  ds_wr16(u16(p + PLANE_PITCH_IN), u16(level ? LEVEL_PITCH_IN : DIVE_PITCH_IN));
  ds_wr16(u16(p + PLANE_THROTTLE), u16(level ? 0 : FULL_THROTTLE));
  mark_player_down(p);
}

int16_t state_going_down(uint16_t p) {
  const int16_t g = rd(u16(p + PLANE_GROUND_H));
  // No CRASH_MARGIN here, unlike in plane_shoot_down: with ground at 100 and a gear height of 12,
  // a falling plane crashes at 112 or below, while a plane just shot down crashes at 122 or below.
  if (int32_t{add16(g, gear_height(p))} >= rd32(u16(p + OBJ_ALT))) {
    crash(p, g);
    return 0;
  }
  const uint16_t s = scratch(p);
  // w is the word as this step began and picks the branches. Later writes read the word again, so
  // a level flag cleared just below is not put back; the dive then starts on the next step.
  const uint16_t w = ds_rd16(u16(s + GD_WORD));
  if ((w & GD_LEVEL_FIRST) != 0) {
    ds_wr16(u16(p + PLANE_PITCH_IN), LEVEL_PITCH_IN);
    // Level flight ends on a ground flag, too steep a pitch or too much roll. Adding 2000 to the
    // roll, unsigned, tests both sides at once: -2000 gives 0 and 1999 gives 3999, which pass,
    // while -2001 wraps to 65535 and fails.
    if ((ds_rd8(u16(p + PLANE_FM + FM_FLAGS)) & FM_FLAGS_GROUND) != 0 ||
        rd(u16(p + OBJ_PITCH)) > LEVEL_PITCH_MAX ||
        u16(rd(u16(p + OBJ_ROLL)) + LEVEL_ROLL_SPAN) > LEVEL_ROLL_RANGE)
      ds_wr16(u16(s + GD_WORD), u16(ds_rd16(u16(s + GD_WORD)) & ~GD_LEVEL_FIRST));
  } else {
    // After level flight the throttle is still 0, and it opens only once steer_pitch_to answers
    // nonzero. FMREQ_NO_POWER is ORed in to keep the other request bits.
    if (steer_pitch_to(p, s16(DIVE_PITCH), DIVE_TOLERANCE) != 0) ds_wr16(u16(p + PLANE_THROTTLE), FULL_THROTTLE);
    ds_wr16(u16(p + PLANE_ROLL_IN), FULL_ROLL_IN);
    ds_wr16(u16(p + PLANE_FM_REQ), u16(ds_rd16(u16(p + PLANE_FM_REQ)) | FMREQ_NO_POWER));
  }
  if ((w & GD_PENDING) != 0) {
    if (rd32(u16(p + OBJ_ALT)) > BAIL_MIN_ALT) {
      if (timer32_dec(u16(s + GD_TIMER)) == 0) {
        if ((ds_rd16(u16(s + GD_WORD)) & GD_BAILING) != 0) {
          parachute_spawn(p);
          // The count sits in the low bits, so 1 can be taken from the whole word. It cannot be 0
          // here, because GD_PENDING is set only with a count and is cleared when the last
          // parachute leaves.
          const auto left = u16(ds_rd16(u16(s + GD_WORD)) - 1);
          ds_wr16(u16(s + GD_WORD), left);
          if ((left & GD_CHUTES_MASK) != 0)
            ds_wr32(u16(s + GD_TIMER), BAIL_NEXT_WAIT);
          else
            ds_wr16(u16(s + GD_WORD), u16(left & ~GD_PENDING));
        } else if (rng_mod(KV_RNG_SIM, BAIL_ROLL_RANGE) > BAIL_ROLL_WAIT) {
          // A high draw costs another full wait before the next draw; a low one only sets
          // GD_BAILING, and the first parachute follows on a later step.
          ds_wr32(u16(s + GD_TIMER), BAIL_FIRST_WAIT);
        } else {
          ds_wr16(u16(s + GD_WORD), u16(ds_rd16(u16(s + GD_WORD)) | GD_BAILING));
        }
      }
    } else {
      // At or below BAIL_MIN_ALT the jump is off for good, as this state never sets GD_PENDING
      // again; whoever is still counted stays with the plane.
      ds_wr16(u16(s + GD_WORD), u16(ds_rd16(u16(s + GD_WORD)) & ~GD_PENDING));
    }
  }
  plane_fly(p);
  return 0;
}

// Only the lowest bit of c counts, so c = 3 means engine 1. It picks both the fire byte of the
// object block and the zone word, as the engines are a model's first zones.
void plane_fire(uint16_t p, uint16_t state, int16_t c) {
  const auto engine = u16(c & 1);
  ds_wr8(u16(ds_rd16(u16(p + OBJ_BLOCK)) + BLOCK_ENGINE_FIRE + engine), 1);
  hit_spark(p, u16(p + OBJ_POS), add16(death_fx_base(), SHAPE_EXPLOSION));
  death_sound.play(SND_ON_FIRE, u16(p + OBJ_POS), 0, is_player(p) ? 1 : 0);
  ds_wr16(u16(state + DS_LEVEL), FULL_DAMAGE);
  ds_wr16(u16(ds_rd16(u16(state + DS_ZONE_WORDS)) + 2 * engine), FULL_DAMAGE);
  plane_shoot_down(p, 1);
}

// A nonzero vanish marks the class word as gone and drops the damage model pointer; zero keeps the
// object and gives it its wreck shape.
void plane_die(uint16_t p, int16_t vanish) {
  const uint16_t cls = ds_rd16(u16(p + OBJ_CLASS));
  if (vanish != 0) {
    ds_wr16(u16(p + OBJ_CLASS), cls | OBJ_CLASS_GONE);
    ds_wr16(u16(p + OBJ_DMG_MODEL), 0);
  } else {
    ds_wr16(u16(p + OBJ_CLASS), u16(cls & ~OBJ_CLASS_GONE));
    ds_wr16(u16(p + OBJ_SHAPE), u16(wreck_shape(p)));
  }
  ds_wr16(u16(p + OBJ_PITCH), 0);
  ds_wr16(u16(p + OBJ_ROLL), 0);
  death_or8(u16(p + OBJ_FLAGS26), OBJ26_OUT);
  if ((is_player(p) && ds_rd16(KV_VIEW_MODE) != 0) || p == flight_calls().view_outside_target())
    ds_wr8(KV_VIEW_LOST, 1);
  // DEAD_TIMER goes into the record returned for the new state, so it can be written only after
  // the change.
  const uint16_t s = brain_set_state(u16(p + OBJ_BRAIN), KV_STATE_PLANE_DEAD);
  ds_wr32(u16(s + DEAD_TIMER), DEAD_LIFE);
  if (is_player(p)) {
    ds_wr8(KV_PLAYER_DOWN_SHELL, 1);
    ds_wr16(KV_PLAYER_END_523B, 0xFFFF);
    // Read before the bit is cleared below, because the carrier result depends on the plane having
    // been on deck.
    const uint8_t f28 = ds_rd8(u16(p + OBJ_FLAGS28));
    if ((f28 & OBJ28_ON_DECK) != 0 && rd32(u16(p + OBJ_ALT)) > DECK_DEATH_ALT)
      ds_wr16(KV_CARRIER_LANDING, LANDING_DIED);
    ds_wr8(u16(p + OBJ_FLAGS28), u8(f28 & ~OBJ28_ON_DECK));
  }
}

// The going-down and wreck-on-deck descriptors are registered by damage_tables_load, not here.
void death_classes_register() {
  class_register(KV_STATE_PLANE_DEAD);
  class_register(KV_STATE_CARRIER_REL);
}
