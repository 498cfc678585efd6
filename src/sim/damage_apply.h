// Damage application: once per simulation step every plane burns fuel, the
// step's damage events are applied in queue order to ships and planes
// (zones, critical hits, sinking, destruction), each change of level is
// reported, and the player's engines run. Objects are near offsets of
// object records. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- Flight program data segment ---------------------------------------------
// Critical hits of computer planes: the chance (of 1024) by critical count,
// the five band widths by AI class, and the fire and engine-kill limits of
// models with bits 15 and 14.
inline constexpr uint16_t KV_CRIT_CHANCE_AI = 0x0FE0;  // 4 x i16
inline constexpr uint16_t KV_CRIT_BANDS_AI0 = 0x0F8E;  // 5 x i16: AI classes other than 1..3
inline constexpr uint16_t KV_CRIT_BANDS_AI1 = 0x0F98;  // 5 x i16: AI classes 1 and 2
inline constexpr uint16_t KV_CRIT_BANDS_AI3 = 0x0FA2;  // 5 x i16: AI class 3
inline constexpr uint16_t KV_CRIT_FIRE_LIMIT = 0x0FAC;  // i16 by AI class
inline constexpr uint16_t KV_CRIT_ENGINE_LIMIT = 0x0FB2;  // i16 by AI class
// The player's: the chance by critical count, the seven band widths, and
// where the drop tank sits in the plane's frame.
inline constexpr uint16_t KV_CRIT_CHANCE_PLAYER = 0x0FD8;  // 4 x i16
inline constexpr uint16_t KV_CRIT_BANDS_PLAYER = 0x0FB8;   // 7 x i16
inline constexpr uint16_t KV_DROP_TANK_POINT = 0x0FC6;     // svec
inline constexpr int CRIT_BANDS_AI = 5, CRIT_BANDS_PLAYER = 7;
// Cockpit flags, read and reset by the cockpit display.
inline constexpr uint16_t KV_STATION_OUT = 0x3EF5;      // u16: a gun station was knocked out
inline constexpr uint16_t KV_PLAYER_DESTROYED = 0x3EF7;  // u8: the player was destroyed by a weapon
// The ace message: the texts before and after the ace's name, and the far
// buffer the message is built in.
inline constexpr uint16_t KV_ACE_TEXT_BEFORE = 0x139A;
inline constexpr uint16_t KV_ACE_TEXT_AFTER = 0x13AE;
inline constexpr uint16_t ACE_BUFFER_SEG = 0x3BE5;
inline constexpr uint16_t PP_NAME = 88;  // pilot_profile: the pilot's name text
// The sinking explosion's life by ship size class (sink table rows +2).
inline constexpr uint16_t KV_SINK_LIFE = 0x517A;
inline constexpr uint16_t SHIP_TYPE_FLAG108 = 108;  // ship_type_rec u8: 1 counts as the larger message

// ---- Rules ---------------------------------------------------------------------
inline constexpr int16_t DMG_COLLISION = 8000;        // the amount of a collision or a crash
inline constexpr int32_t DMG_COLLISION_EFFECT = 500000;
inline constexpr int32_t DMG_HEAVY_FACTOR = 16;       // bombs and torpedoes
inline constexpr int16_t DMG_LEVEL_FULL = 1024;
inline constexpr int16_t BIG_HIT_STEP = 204;          // a level rise above draws the big hit
inline constexpr int16_t BIG_HIT_CHANCE = 309;        // a draw at or below sinks
inline constexpr int32_t SHIP_PART_NEAR = 32767;      // parts farther away are not hit
inline constexpr int16_t HIT_ENGINE_LOSS = 154;
inline constexpr int16_t CRIT_ENGINE_LOSS = 256;
inline constexpr int16_t CRIT_STEP = 256;             // the critical counter's step
inline constexpr int16_t DESTROYED_FIRE_MAX = 340;
inline constexpr int16_t DESTROYED_CREW_MAX = 681;
inline constexpr int16_t DESTROYED_WRECK_SPLIT = 512;
inline constexpr int16_t FATAL_WOUND_LEVEL = 450;
inline constexpr int16_t DROP_TANK_HIT = 150;
inline constexpr uint16_t CREW_LEVEL_FIRST = 0x8000;  // plane_shoot_down: level flight, no crew
inline constexpr uint16_t FX_CLASS_SINKING = 0x080E;
inline constexpr int16_t FX_SHAPE_TORPEDO_HIT = 16;   // from the effect shape base
inline constexpr int16_t FX_SHAPE_SINKING = 24;
inline constexpr int16_t FX_SHAPE_ENGINE_FIRE = 28;
inline constexpr uint8_t FX_TEMPLATE_PARAM = 16;
inline constexpr int16_t SND_DROP_TANK_HIT = 5;
inline constexpr int16_t RADIO_KILL_AI0 = 90, RADIO_KILL_OTHER = 91;

// What damage application calls outside its own module: the engine model,
// going down, the gun stations, the effects and sounds (the simulation's
// own routines by default; a test may record them instead).
struct DamageCalls {
  void (*fuel_use)();
  void (*player_engine_update)();
  void (*plane_shoot_down)(uint16_t plane, uint16_t crew);
  void (*plane_fire)(uint16_t plane, uint16_t state, int16_t c);
  void (*station_drop)(uint16_t guns, uint16_t point);
  void (*debris_spawn)(uint16_t plane, int16_t zone);
  void (*hit_sound)(far_ptr item, uint16_t obj);
  void (*hit_spark)(uint16_t obj, uint16_t point, int16_t shape);
  int16_t (*play)(int16_t type, uint16_t position, uint16_t velocity, int16_t own);
};
extern DamageCalls damage_calls;
void damage_calls_reset();

// Applies the step's damage events after every plane's fuel use; 0 (the
// player's engine step answers nothing).
int16_t damage_apply();
// After a change of obj's damage level by the ordnance item (0: nothing
// happens): radio calls, messages, hit sound and kill credit.
void object_destroyed_notify(uint16_t obj, far_ptr item);
// Shows text index of string group group on message line line.
void msg_str(int16_t group, int16_t index, int16_t line);
