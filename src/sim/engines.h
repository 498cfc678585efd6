// Every plane's fuel, and the player's engines: oil and temperature per
// engine, leaks, engine failure, fuel and damage gauges, cockpit advice and
// the pilot's injury. Planes are near offsets of plane_object records; the
// player's engine state lies in the data segment (damage_zones.h), reset
// by damage_reset. Main thread only.
#pragma once

#include <cstdint>

// ---- The player's leak, injury and shoot-down bytes ---------------------------
inline constexpr uint16_t KV_LEAK_OIL1 = 0x0FE8;        // u8
inline constexpr uint16_t KV_LEAK_OIL2 = 0x0FE9;        // u8
inline constexpr uint16_t KV_LEAK_FUEL = 0x0FEA;        // u8: tank 1
inline constexpr uint16_t KV_INJURY = 0x0FEB;           // u8: 0 none, 1 fading, 2 ended
inline constexpr uint16_t KV_SHOOT_DOWN_REQ = 0x0FED;   // u8: shoot the player's plane down this step
inline constexpr uint16_t KV_INJURY_TIMER = 0x0FEE;     // i32
inline constexpr uint16_t KV_INJURY_STAGE = 0x0FF2;     // i16: 0..8
inline constexpr uint16_t KV_INJURY_PHASE = 0x0FF4;     // u8: 0 waiting to fade out, 1 to fade in
inline constexpr uint8_t INJURY_FADING = 1, INJURY_ENDED = 2;
inline constexpr int16_t INJURY_LAST_STAGE = 8;         // ends the mission
inline constexpr int16_t INJURY_FATAL_STAGE = 7;        // the last fade: deeper and longer
inline constexpr int32_t INJURY_OUT_TIME = 2800, INJURY_OUT_TIME_FATAL = 4400, INJURY_IN_TIME = 6000;
inline constexpr uint16_t PAL_FX_INJURY = 12;
inline constexpr int16_t PAL_FX_INJURY_FATAL = 0x4000;

// ---- Outputs for the shell ---------------------------------------------------
inline constexpr uint16_t KV_GAUGE_TANK1 = 0x3FE8;      // i16: tank 1 >> 17
inline constexpr uint16_t KV_GAUGE_TANK2 = 0x3FEA;      // i16: tank 2 >> 17
inline constexpr uint16_t KV_ENGINE_LAMPS = 0x3FEE;     // u8
inline constexpr uint8_t LAMP_HOT1 = 0x01, LAMP_HOT2 = 0x02, LAMP_OIL1 = 0x04, LAMP_OIL2 = 0x08;
inline constexpr uint8_t LAMP_LOW_FUEL = 0x80;          // the low-fuel advice was given
inline constexpr uint16_t KV_DAMAGE_CHANGED = 0x3EF8;   // u8: the damage display changed
inline constexpr uint16_t KV_DAMAGE_SHOWN1 = 0x3EF9;    // i16: 0..3
inline constexpr uint16_t KV_DAMAGE_SHOWN2 = 0x3EFB;    // i16
inline constexpr uint16_t KV_ADVICE_SPEED2 = 0x57DD;    // u8: second speed limit exceeded
inline constexpr uint16_t KV_ADVICE_HOT = 0x57DE;       // u8: an engine runs hot
inline constexpr uint16_t KV_ADVICE_NO_FUEL = 0x57DF;   // u8
inline constexpr uint16_t KV_ADVICE_LOW_FUEL = 0x57E0;  // u8
inline constexpr uint16_t KV_ADVICE_TANK_DRY = 0x57E1;  // u8: the drop tank is empty
inline constexpr uint16_t KV_ADVICE_SPEED1 = 0x57E2;    // u8: first speed limit exceeded
inline constexpr uint16_t KV_OUT_OF_FUEL = 0x42BE;      // u8

// ---- Switches and time ---------------------------------------------------------
inline constexpr uint16_t KV_REALISM_ENGINES = 0x42CB;  // u8: the engine model
inline constexpr uint16_t KV_REALISM_FUEL = 0x42CE;     // u8: the player's fuel is used
inline constexpr uint16_t KV_REALISM_DAMAGE = 0x42CF;   // u8: the player can be damaged and crash
inline constexpr uint16_t KV_REALISM_FM_MODE = 0x42D3;  // u8: 2 the full flight model
inline constexpr uint8_t REALISM_FM_FULL = 2;     // the byte's value for the full model
inline constexpr uint16_t KV_ENGINE_SIM_TIME = 0x4086;  // u32

// ---- Rules ---------------------------------------------------------------------
inline constexpr uint16_t PLANE_FORWARD_SPEED = 148;    // i16: the body velocity's forward word
inline constexpr uint8_t OBJ26_ENGINE_OUT = 0x02;       // a computer plane's single engine is hit
inline constexpr uint8_t OBJ26_LOW_FUEL = 0x08;
inline constexpr uint8_t OBJ26_DOWN = 0x40;
inline constexpr int32_t LOW_FUEL = 6710885;            // about 1/20 of a full tank 1
inline constexpr int16_t OIL_LEAK_RATE = 6;
inline constexpr int16_t FUEL_LEAK_RATE = 182;          // x 1024
inline constexpr int16_t OIL_LAMP_MAX = 0x7CFF;
inline constexpr int16_t TEMP_MAX = 5000, TEMP_HEAT_DAMAGE = 2500, TEMP_HOT = 1666;
inline constexpr int16_t TEMP_RATE = 10;
inline constexpr int16_t U_HEATS = 244, U_COOLS = 232;
inline constexpr int16_t HEAT_POWER_LOSS = 102;
inline constexpr int16_t HEAT_INTERVAL = 12800;
inline constexpr int16_t QUIT_POWER_MAX = 124;          // power 1..124 quits later
inline constexpr uint32_t QUIT_DELAY = 76800;
inline constexpr uint32_t QUIT_IDLE = 0xFFFF'FFFF;
inline constexpr int16_t DISPLAY_BANDS[3] = {499, 674, 849};
inline constexpr int16_t DISPLAY_CHANGED_ABOVE = 256;
inline constexpr int16_t LEVEL_SHOOT_DOWN = 1023;       // a level above: the player goes down
inline constexpr uint16_t CREW_PLAYER_DOWN = 0x4001;
inline constexpr int16_t SND_OVERSTRESS = 1;
inline constexpr int16_t MSG_OVERSTRESS_GROUP = 1, MSG_OVERSTRESS_INDEX = 55, MSG_OVERSTRESS_LINE = 3;

// What the engine model calls outside the simulation: the sound-effects
// manager's sx_play, the palette effects' pal_fx_set and the message
// lines' msg_clear_all. Tests record them.
struct EngineCalls {
  int16_t (*play)(int16_t type, uint16_t position, uint16_t velocity, int16_t own);
  void (*pal_fx_set)(uint16_t i, uint8_t enable, int16_t target);
  void (*msg_clear_all)();
};
extern EngineCalls engine_calls;
void engine_calls_reset();
// The flight shell's msg_clear_all becomes the default (its folder, above
// this one, registers it from a static initialiser; until then clearing
// the message lines stops as not ported).
void engine_calls_default_msg_clear_all(void (*fn)());

// Fuel use of every live plane of the plane list (the player's only with
// the fuel switch): the drop tank first, then the internal tank.
void fuel_use();
// The player's engines, leaks, gauges, warnings and injury for one step.
void player_engine_update();
