// The flight-model state shared by the full and the simple model: the start
// state of a plane, its cruise speed, the fixed-point integration with
// 1/1024 fractions, the rate-approach laws of the control rates, the
// touchdown check, and the step that softens a work copy of the type's
// data by the realism mode and runs a model on it. Records are near offsets
// in the flight program's data segment (fm_state in object_rec.h, fmd_rec
// in fmd_rec.h).
#pragma once

#include <cstdint>

inline constexpr uint16_t KV_GRAVITY = 0x3F24;        // i16: 66, gravity per 1024 of mass
inline constexpr uint16_t KV_FMD_WORK = 0x568E;       // fmd_rec: the work copy of the stepped plane
inline constexpr uint16_t KV_STALL_SWITCH = 0x571C;   // work copy +142, set by fm_step
inline constexpr uint16_t KV_TOUCHDOWN = 0x5764;      // u8: touchdown flag of this step
inline constexpr uint16_t KV_TOUCHDOWN_AREA = 9;      // the flag and the 8 bytes after it
inline constexpr uint16_t KV_REALISM_SET = 0x576B;    // i16: nonzero gates the structural limit
inline constexpr uint16_t KV_WEATHER_VEC_SRC = 0x028E;  // 24 bytes copied by copy_vec4
inline constexpr uint16_t KV_WEATHER_VEC_DST = 0x02AE;
inline constexpr int16_t VEL_FACTOR = 70;             // what start-up sets at KV_VEL_FACTOR
inline constexpr int16_t GRAVITY = 66;                // what start-up sets at KV_GRAVITY
inline constexpr int16_t FM_NOT_FLYING = -0x8000;     // lift and side-force sentinel

// The control block at plane +172 as the models read it.
inline constexpr uint16_t IN_ROLL = 0;
inline constexpr uint16_t IN_PITCH = 2;
inline constexpr uint16_t IN_YAW = 4;
inline constexpr uint16_t IN_THROTTLE = 6;
inline constexpr uint16_t IN_MASS = 10;       // 1024 = the empty aircraft
inline constexpr uint16_t IN_GROUND_H = 12;   // ground height below the plane
inline constexpr uint16_t IN_CONFIG = 14;     // u8, the bits below
inline constexpr uint8_t CFG_FLAPS = 0x03;    // 0 up, 1 half, 2 full
inline constexpr uint8_t CFG_DRAG = 0x04;
inline constexpr uint8_t CFG_BRAKES = 0x08;
inline constexpr uint8_t CFG_GEAR = 0x10;

// The body (shape instance, plane +2) as the models read it.
inline constexpr uint16_t BODY_POS = 2;
inline constexpr uint16_t BODY_ALT = 10;      // i32
inline constexpr uint16_t BODY_PITCH = 14;
inline constexpr uint16_t BODY_ROLL = 16;
inline constexpr uint16_t BODY_HEADING = 18;

// fm_state +70 flight flags.
inline constexpr uint8_t FMF_STALLED = 0x01;
inline constexpr uint8_t FMF_NEAR_STALL = 0x02;
inline constexpr uint8_t FMF_HELD = 0x04;
inline constexpr uint8_t FMF_NEAR_LIMIT = 0x08;
inline constexpr uint8_t FMF_OVER_LIMIT = 0x10;

// Flight-model modes (the player's realism choice; computer pilots fly 4).
inline constexpr int16_t FM_MODE_FULL = 0;
inline constexpr int16_t FM_MODE_EASY = 1;
inline constexpr int16_t FM_MODE_SIMPLE = 4;

// Start state: body, type data, orientation block (its matrix is rebuilt
// from the body's angles), engines at full power, cruise at throttle.
void fm_init(uint16_t fm, uint16_t body, uint16_t fmd, uint16_t matrix, int16_t throttle);
// Forward speed where thrust at throttle equals forward drag at alt, the
// world velocity and the per-frame displacements from it.
void fm_set_cruise(uint16_t fm, uint16_t fmd, int16_t throttle, int32_t alt);
int16_t fm_cruise_speed_here(uint16_t fm);
// +6..+16 = velocity factor x (+46..+56) >> 10.
void fm_per_frame_velocity(uint16_t fm);

// Adds to the 1/1024 fraction at frac; the whole unit carried out (-1..1).
int16_t frac_carry(uint16_t frac, int16_t add);
// Minus the drag v x min(coef, 800) / 1024, its fraction carried at frac.
int16_t fm_drag(int16_t v, int16_t coef, uint16_t frac);
// i32 at pos32 += velocity factor x v / 1024: the integer part by
// arithmetic shift, the fraction by sign and magnitude.
void pos_step(uint16_t pos32, uint16_t frac, int16_t v);
// Three components: acc scaled in place by the frame step, its fraction
// carried, vel += acc + carry.
void fm_integrate_vel(uint16_t vel, uint16_t frac, uint16_t acc);
// Moves the i16 at var toward target: proportional (32..256 of 256 of the
// rate) with a build-up rate away from 0 and a recovery rate toward it.
void rate_approach(uint16_t var, int16_t target, int16_t build, int16_t recover, int16_t scale);
// The same at the full rate (twice the recovery rate toward 0).
void rate_approach_simple(uint16_t var, int16_t target, int16_t build, int16_t recover);
int16_t kv_clamp_sym_0b01(int16_t v, int16_t n);
int16_t step_toward(int16_t a, int16_t b, int16_t n);
void copy_vec4();
void fm_reset_globals();
void fm_module_init();

// The touchdown check when the plane reaches the ground.
void fm_ground_contact(uint16_t fmd, uint16_t fm, uint16_t inputs, uint16_t body);
// One frame step of a plane in a mode (0..3 the full model softened by
// realism, with the half-step split at a step of 256 or more; 4 the
// simple model).
void fm_step(uint16_t fm, uint16_t inputs, int16_t mode, int16_t power, int16_t spare, int16_t hold);

// The models (fm_full.cpp, fm_simple.cpp).
void fm_full(uint16_t fm, uint16_t inputs);
void fm_simple(uint16_t fm, uint16_t inputs, int16_t hold, int16_t power, int16_t spare);
