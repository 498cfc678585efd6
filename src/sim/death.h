// Going down and death of planes: a shot-down plane is marked down and its
// brain enters the going-down state, which dives or spirals it to the
// surface while the crew bail out; on contact it vanishes or leaves a
// wreck and its brain enters the dead state, which later removes it.
// Parked planes on a sunk carrier become wrecks on deck. The player's
// plane, stopped on a carrier, is kept there in the carrier-relative
// state. Planes are near offsets of plane_object records. Main thread only.
#pragma once

#include <cstdint>
#include "sim/goal_state.h"

// ---- Flight program data segment ------------------------------------------------
// State descriptors (going down and a wreck on deck: damage_load.h).
inline constexpr uint16_t KV_STATE_PLANE_DEAD = 0x15CE;
inline constexpr uint16_t KV_STATE_CARRIER_REL = 0x15E2;
inline constexpr uint16_t KV_HOLD_LIST_SECOND = 0x160A;  // the hold list's second descriptor
// Variables.
inline constexpr uint16_t KV_PLAYER_DOWN = 0x0FEC;        // u8: the player's plane was shot down
inline constexpr uint16_t KV_PLAYER_DOWN_SHELL = 0x42BF;  // u8: read by the flight shell
inline constexpr uint16_t KV_VIEW_LOST = 0x1AFF;          // u8: the watched plane is gone
inline constexpr uint16_t KV_PLAYER_END_523B = 0x523B;    // i16: -1 once the player's plane died
inline constexpr uint16_t KV_CRASH_SWITCH = 0x42CF;       // u8: realism block: crashes of the player

// ---- Scratch of the four states (brain_rec scratch) --------------------------------
inline constexpr uint16_t GD_WORD = 0;         // u16: the bail-out word
inline constexpr uint16_t GD_TIMER = 6;        // i32: bail-out timer
inline constexpr uint16_t GD_CHUTES_MASK = 0x00FF;
inline constexpr uint16_t GD_BAILING = 0x1000;
inline constexpr uint16_t GD_PENDING = 0x2000;
inline constexpr uint16_t GD_LEVEL_FIRST = 0x8000;
inline constexpr uint16_t WOD_EXPLODE_TIMER = 0;  // i32
inline constexpr uint16_t WOD_REMOVE_TIMER = 4;   // i32
inline constexpr uint16_t DEAD_TIMER = 0;         // i32
inline constexpr uint16_t CREL_POS = 0;           // svec in the carrier's frame
inline constexpr uint16_t CREL_HEADING = 6;       // i16 relative to the carrier's

// ---- Rules ----------------------------------------------------------------------
inline constexpr int32_t BAIL_MIN_ALT = 7999;    // bail-outs only above
inline constexpr int32_t BAIL_FIRST_WAIT = 6400;
inline constexpr int32_t BAIL_NEXT_WAIT = 3840;
inline constexpr int16_t BAIL_ROLL_RANGE = 1023;
inline constexpr int16_t BAIL_ROLL_WAIT = 307;   // a draw above waits again
inline constexpr uint8_t ACE_SLOT_MIN = 45;      // pilot slots from here are named aces
inline constexpr int32_t DEAD_LIFE = 8000;
inline constexpr int32_t REMOVED_ALT = 10000000;
inline constexpr uint8_t MISSION_KIND_NO_BAIL = 5;
inline constexpr int16_t RADIO_PLANE_DOWN = 88;
inline constexpr int16_t SND_ON_FIRE = 5;
inline constexpr int16_t SHAPE_PLANE_WRECK = 41;  // from the effect shape base
inline constexpr int16_t SHAPE_SHIP_WRECK = 43;

// The sound requests of going down and death, the sound-effects manager's
// by default; a test may record them instead.
struct DeathSound {
  int16_t (*play)(int16_t type, uint16_t position, uint16_t velocity, int16_t own);
};
extern DeathSound death_sound;
void death_sound_reset();

// The handlers under their flight-program addresses (program 3).
inline constexpr uint32_t DEATH_GOING_DOWN_FN = 0x655D'009B;
inline constexpr uint32_t DEATH_WRECK_ON_DECK_FN = 0x088A'0007;
inline constexpr uint32_t DEATH_WRECK_UPDATE_FN = 0x10BF'00D2;
inline constexpr uint32_t DEATH_CARRIER_REL_FN = 0x10BF'01D6;

// The plane is marked down (a radio call when it is the player's mate).
void plane_mark_down(uint16_t plane);
// The plane is shot down with crew parachutes to come (low byte; bit 15:
// level flight first).
void plane_shoot_down(uint16_t plane, uint16_t crew);
// The engine c (AND 1) of the plane catches fire and the plane goes down.
void plane_fire(uint16_t plane, uint16_t state, int16_t c);
// The plane meets the surface: removed when vanish, else a wreck remains.
void plane_die(uint16_t plane, int16_t vanish);
// The going-down state's handler.
int16_t state_going_down(uint16_t plane);
// The dead state's handler; 0.
int16_t wreck_update(uint16_t plane);
// The wreck-on-deck state's handler.
int16_t state_wreck_on_deck(uint16_t plane);
// The wreck shape of an object: a ship's or a plane's.
int16_t wreck_shape(uint16_t obj);
// The player's plane has stopped on its carrier: kept there from now on.
void carrier_rel_save();
// The carrier-relative state's handler; 0.
int16_t carrier_rel_restore(uint16_t plane);
// Registers the dead and carrier-relative descriptors.
void death_classes_register();
