// One plane's flight step (inputs prepared, the flight-model mode and the
// engine power chosen, the model run, the engine sounds requested), the
// flight module's hooks, and the control laws through which the computer
// pilots fly: each turns a wish into the control inputs at plane +172
// (roll), +174 (pitch), +176 (yaw), each -256..256, and the throttle +178.
// Planes are near offsets of plane_object records (object_rec.h).
#pragma once

#include <cstdint>

// Image tables of the flight program read here.
inline constexpr uint16_t KV_BANK_LIMITS = 0x02C6;   // i16 by aircraft_rec +56 (AI class)
inline constexpr uint16_t KV_FM_MODES = 0x02CE;      // i16 by realism byte +11: mode 0..4
inline constexpr uint16_t KV_OWN_ENGINE_FX = 0x02D4; // u8 by engine sound class
inline constexpr uint16_t KV_ENGINE_FX = 0x02DA;     // u8 by engine sound class
inline constexpr uint16_t KV_AI_POWER = 0x02E0;      // i16 by realism byte +10
// Variables.
inline constexpr uint16_t KV_REALISM_AI = 0x42D2;    // u8: realism block byte +10
inline constexpr uint16_t KV_REALISM_FM = 0x42D3;    // u8: realism block byte +11
inline constexpr uint16_t KV_TOUCH_ARM = 0x3F26;     // i16: steps before the touchdown sound is armed
inline constexpr uint16_t KV_ON_GROUND = 0x3F28;     // u8: on-ground latch
inline constexpr uint16_t KV_ENGINE_POWER1 = 0x3FDE; // i16: the gauges' live engine speeds, 0-1024, that
                                                     // the gauge update of each step writes
inline constexpr uint16_t KV_ENGINE_POWER2 = 0x3FE0;
inline constexpr uint16_t KV_VIEW_MODE = 0x19F2;     // i16: nonzero mutes the nearby engine
inline constexpr uint16_t KV_PILOT_INDEX = 0x55CE;   // u16: pilot_profile pointers by pilot slot
// Fields of the per-type and per-pilot records read here.
inline constexpr uint16_t AIRCRAFT_AI_CLASS = 56;    // u8
inline constexpr uint16_t AIRCRAFT_PITCH_DOWN = 58;  // i16
inline constexpr uint16_t AIRCRAFT_PITCH_UP = 87;    // i16
inline constexpr uint16_t AIRCRAFT_PITCH_UP_ALT = 107;  // i16, in states with flag bit 4
inline constexpr uint16_t AIRCRAFT_ENGINE_SOUND = 117;  // u8
inline constexpr uint16_t PILOT_BANK_LIMIT = 12;     // i16
inline constexpr uint16_t PILOT_POWER = 14;          // i16
inline constexpr uint16_t PILOT_CRUISE = 16;         // i16
inline constexpr uint16_t STATE_FLAGS = 6;           // state_class u16
inline constexpr uint16_t PLANE_LEAD_FIX = 206;      // i8: lead correction, -128 none
inline constexpr uint16_t PLANE_AVOID = 67;          // u8: avoidance bits

// Flight-model request bits (plane +193), cleared after each step.
inline constexpr uint16_t FMREQ_FULL_POWER = 0x01;
inline constexpr uint16_t FMREQ_EASY = 0x02;
inline constexpr uint16_t FMREQ_HOLD = 0x08;
inline constexpr uint16_t FMREQ_NO_POWER = 0x10;

// Effects of the touchdown and of the nearest engine.
inline constexpr int16_t FX_TOUCHDOWN = 22;
inline constexpr int16_t FX_NEAR_ENGINE = 31;

// The effect requests of this module, the sound-effects manager's by
// default; a test may record them instead.
struct FlySound {
  int16_t (*play)(int16_t type, uint16_t position, uint16_t velocity, int16_t own);
  int16_t (*play_ex)(int16_t type, uint16_t position, int16_t pitch, uint16_t velocity, uint16_t options, int16_t own);
};
extern FlySound fly_sound;
void fly_sound_reset();

// The flight camera's object reference: the near pointer of the lvec the
// camera is on (the flight shell's routine, flight/flight_camera.cpp).
uint16_t camera_obj_ref();

// The records of a plane's type and pilot.
uint16_t plane_aircraft_rec(uint16_t p);
uint16_t plane_pilot(uint16_t p);

void plane_fly(uint16_t p);
void plane_engine_sound(uint16_t p);
void fly_module_init();
void fly_module_end();
int16_t fly_player_is_ai();
void controls_neutral(uint16_t ctl);
int16_t plane_cruise_throttle(uint16_t p);

// Control laws (steer.cpp).
int16_t steer_roll_to(uint16_t p, int16_t roll, int16_t tol);
int16_t steer_pitch_to(uint16_t p, int16_t pitch, int16_t tol);
int16_t steer_heading(uint16_t p, uint16_t other, int16_t err, int16_t lead);
int16_t steer_heading_lead(uint16_t p, uint16_t other, int16_t err);
int16_t steer_heading_nolead(uint16_t p, uint16_t other, int16_t err);
void steer_climb(uint16_t p, uint16_t other, int16_t climb, int16_t limits);
int16_t steer_altitude(uint16_t p, int32_t dalt, int16_t unused);
void steer_intercept(uint16_t p, uint16_t target, uint16_t offset, int16_t shift, int16_t lead, uint16_t out);
int32_t steer_to_point(uint16_t p, uint16_t point);
int16_t steer_speed_match(uint16_t p, uint16_t other, int16_t dist, int16_t heading, int16_t gap);

// Collision avoidance (avoid.cpp): one step climbing or diving and turning
// away by the avoidance bits of world_object +67, then plane_fly.
void plane_avoid_collision(uint16_t p);
