// The flight program's simulation step: one frame of the whole mission from
// one controls record (autopilot, the player's stick, rudder and throttle,
// the command of the frame, the landing stop, the debug time limit, the
// gear animation and motor sounds, then every simulation update in a fixed
// order), and the small operations around it (the guns' jam, the player's
// end flags). Every routine of another part of the game goes through the
// flight program's seam (flight/kv_seam.h), in the order listed here, so a
// tape replays identically. Main thread only.
#pragma once

#include <cstdint>

#include "dos/kv_main.h"          // KV_TIME_LIMIT_ON, KV_TIME_LIMIT: the main routine's time limit
#include "flight/flight_camera.h"  // the flight camera and the main view
#include "flight/input_records.h"
#include "flight/radio_menu.h"
#include "sim/goal_state.h"

// ---- Variables of the step (flight program data segment) ---------------------
inline constexpr uint16_t KV_STEP_COUNT = 0x06A5;          // i32: steps since mission start; -1 stops drawing
inline constexpr uint16_t KV_AUTOPILOT_STATE = 0x069C;     // u8: 0 off, 1 engaged, 2 time skip due
inline constexpr uint16_t KV_VIEW_OVERRIDE_COUNT = 0x069D; // u8: steps until the view override ends
inline constexpr uint16_t KV_AUTOPILOT_VIEW_CMDS = 0x069E; // u8: forced view commands 40 still to give
inline constexpr uint16_t KV_AUTOPILOT_BLOCK = 0x06A9;     // i16: steps the autopilot command is ignored
inline constexpr uint16_t KV_AUTOPILOT_TIMER = 0x4382;     // i16: dt units until the time skip
inline constexpr uint16_t KV_AUTOPILOT_TARGET = 0x4346;    // u16: map target when engaged (0 none)
inline constexpr uint16_t KV_AUTOPILOT_TARGET_COPY = 0x433A;  // 12 bytes of that target
inline constexpr uint16_t AUTOPILOT_TARGET_BYTES = 12;
inline constexpr uint16_t AUTOPILOT_TARGET_COMPARED = 8;   // bytes that decide a changed target
inline constexpr uint16_t KV_GEAR_MOTION = 0x06B5;         // i16: +1 going down, -1 going up, 0 at rest
inline constexpr uint16_t KV_FLAP_SOUND = 0x435C;          // i16: frames of motor sound left
inline constexpr uint16_t KV_BRAKE_SOUND = 0x435E;         // i16
inline constexpr uint16_t KV_UNJAM_CHANCE = 0x4360;        // i16: threshold of the unjam draw
inline constexpr uint16_t KV_JAM_TIMER = 0x4362;           // i16: time before the next unjam attempt
inline constexpr uint16_t KV_GUNS_JAM_FLAGS = 0x4364;      // 2 x i16: jammed when either is nonzero
inline constexpr uint16_t KV_THROTTLE_RATE = 0x06AB;       // i16: throttle change per step unit
inline constexpr uint16_t KV_TIME_LIMIT_SLOT = 0x4334;     // timeout slot of the debug time limit
inline constexpr uint16_t KV_ORDERS_ITEMS = 0x434C;        // 8 x u16: radio order items
inline constexpr uint16_t KV_ORDERS_COUNT = 0x434A;        // i16
inline constexpr uint16_t KV_ORDERS_REBUILT = 0x4348;      // i16: 0 = rebuild the menu from the orders
inline constexpr uint16_t ORDERS_MAX = 8;
inline constexpr uint16_t KV_PALETTE_UPLOAD = 0x069F;      // u16: nonzero while an upload waits

// Variables of others that the step reads or sets.
inline constexpr uint16_t KV_RNG_SIM_LOCK = 0x44C5;        // u8: bit 7 locks the simulation generator
inline constexpr uint8_t RNG_SIM_LOCK_BIT = 0x80;
inline constexpr uint16_t KV_STEP_VIEW_FLAG = 0x19F2;      // i16: motor sounds play while nonzero
inline constexpr uint16_t KV_STEP_G_BLOCK = 0x579A;        // u8: the G load blocks the controls
inline constexpr uint16_t KV_STEP_G_LEVEL = 0x5798;        // i16
inline constexpr uint16_t KV_STEP_G_WORD = 0x579B;         // i16: bail-out possible below 640
inline constexpr uint16_t KV_STEP_PLAYER_DOWN = 0x0FEC;    // u8: the damage flag
inline constexpr uint16_t KV_STEP_MISSION_TYPE = 0x477C;   // u8
inline constexpr uint16_t KV_STEP_FLAK_OFF_WORD = 0x4791;  // i16: 47 = no flak
inline constexpr uint16_t KV_STEP_REALISM7 = 0x42CF;       // u8: realism options 7, 9 and 11
inline constexpr uint16_t KV_STEP_REALISM9 = 0x42D1;
inline constexpr uint16_t KV_STEP_REALISM11 = 0x42D3;

// Player plane fields used here beyond those of sim/object_rec.h.
inline constexpr uint16_t STEP_PLANE_VEL = 112;       // 3 x i16 velocity words
inline constexpr uint16_t STEP_PLANE_FMD = 102;       // u16: fmd_rec
inline constexpr uint16_t STEP_PLANE_CLEARED = 171;   // u8 cleared each step unless option 7
inline constexpr uint8_t CTRL_FLAPS = 0x03;           // +186 bits 0-1: flap setting 0-2
inline constexpr uint8_t CTRL_DIVE_BRAKES = 0x04;
inline constexpr uint8_t CTRL_BRAKE_TOGGLE = 0x08;
inline constexpr uint8_t CTRL_GEAR = 0x10;
inline constexpr uint16_t AIRCRAFT_FIXED_GEAR = 118;  // aircraft_rec u8: nonzero, the gear is fixed
inline constexpr uint16_t AIRCRAFT_EYE = 119;         // aircraft_rec svec: the pilot's eye offset
inline constexpr uint16_t FLIGHT_FLAG59 = 59;         // flight byte: bit 0 read by player_flight_flag

// Values of the step.
inline constexpr uint16_t STATE_LANDED_ROLL = 0x0458;  // brain state of a plane rolling to a stop
inline constexpr int32_t HOME_LANDING_RANGE = 17000;
inline constexpr int32_t AUTOPILOT_WP_NEAR = 50000;
inline constexpr int16_t AUTOPILOT_TIME = 3000;
inline constexpr int16_t AUTOPILOT_GRACE = 4000;
inline constexpr int16_t JAM_WAIT = 4000;
inline constexpr uint16_t UNJAM_MASK = 0x1023;  // kept as the image has it: not 3FFh
inline constexpr int16_t UNJAM_STEP = 25;
inline constexpr int32_t BAIL_OUT_LOWEST = 5999;
inline constexpr int16_t BAIL_OUT_G_LEVEL = 0x2FFF;
inline constexpr int16_t BAIL_OUT_G_WORD = 640;
inline constexpr int16_t MOTOR_FRAMES = 4;
inline constexpr int16_t SOUND_MOTOR = 13, SOUND_GEAR_END = 14, SOUND_ROCKETS = 21;

// One step from the controls record at near offset controls: 2 when the
// player's plane is down after it, else 0 (also 0 after a time skip).
int16_t sim_step(uint16_t controls);

// The player's guns jam (called by the gun code): message, chance 0, wait.
void guns_jammed();
// Leaves the autopilot's time skip (no callers).
void skip_cancel();
// Bit 0 of the player plane's +26.
int16_t player_ended();
// Bit 0 of byte +59 of the player's flight (no callers).
int16_t player_flight_flag();
