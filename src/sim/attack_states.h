// The attack states of the computer pilots: the seven brain states that
// fly the attacks on ships and places that the attack planning sets up
// (attack_plan.h): dive bombing, torpedo runs, glide and low attacks, level
// bombing, rocket and strafing runs. Each works on the attack scratch
// (ATK_*), moves through numbered phases (approach, run-in, attack,
// pull-off) and asks for a think (steer result 1) when its target is gone.
// Planes are near offsets of plane_object records (object_rec.h). Main
// thread only.
#pragma once

#include <cstdint>

// ---- The descriptors (state_class, flight program data) ---------------------------
inline constexpr uint16_t KV_ATK_DIVEBOMB = 0x14A5;
inline constexpr uint16_t KV_ATK_TORPEDO = 0x14B9;
inline constexpr uint16_t KV_ATK_GLIDE = 0x14CD;
inline constexpr uint16_t KV_ATK_LOW = 0x14E1;
inline constexpr uint16_t KV_ATK_BOMBER = 0x14F5;
inline constexpr uint16_t KV_ATK_ROCKET = 0x1509;
inline constexpr uint16_t KV_ATK_STRAFE = 0x151D;
// (Their near-pointer list, KV_ATTACK_CLASSES 1531h, is registered by
// g_attack_init, attack_data.h.)
static_assert(KV_ATK_STRAFE + 20 == 0x1531 && KV_ATK_DIVEBOMB + 20 * 6 == KV_ATK_STRAFE);

// ---- Flight program constants (i16; pairs: ships first, places second) -----------
inline constexpr uint16_t KV_ATK_GLIDE_PITCH = 0x1466;    // pitch offset of the glide attack
inline constexpr uint16_t KV_ATK_LOW_PITCH = 0x1468;      // pitch offset of the low attack
inline constexpr uint16_t KV_ATK_STRAFE_HEIGHT = 0x146A;  // aim height of strafing and rocket runs
inline constexpr uint16_t KV_ATK_RUNIN_END = 0x146E;      // end of the strafe run-in
inline constexpr uint16_t KV_ATK_ROCKET_RANGE = 0x1472;   // rocket firing range
inline constexpr uint16_t KV_ATK_GUN_RANGE = 0x1476;      // gun firing range
inline constexpr uint16_t KV_ATK_ROCKET_PITCH = 0x147A;   // rocket pitch window
inline constexpr uint16_t KV_ATK_GUN_PITCH = 0x147E;      // gun pitch window
inline constexpr uint16_t KV_ATK_RUN_END = 0x1482;        // end of the firing run
inline constexpr uint16_t KV_ATK_TORP_SPEED = 0x1486;     // torpedo-run speed by plane side
inline constexpr uint16_t KV_ATK_TORP_ALT = 0x148A;       // torpedo-run altitude by plane side
inline constexpr uint16_t KV_ATK_DIVE_ALT = 0x148E;       // dive-bomb approach altitude
inline constexpr uint16_t KV_ATK_DIVE_RELEASE = 0x1492;   // dive-bomb release distance
static_assert(KV_ATK_DIVE_RELEASE + 4 == 0x1496);         // the release check vector follows

// ---- Numbers of the attacks ------------------------------------------------------
inline constexpr int32_t ATK_APPROACH_FAR = 40000;       // divebomb, glide and low set-up distance
inline constexpr int32_t ATK_STRAFE_FAR = 20000;         // strafe and rocket set-up distance
inline constexpr int32_t ATK_ASTERN = 40000;             // divebomb run-in point behind a ship
inline constexpr int32_t ATK_ASTERN_NEAR = 3999;         // ... reached within this
inline constexpr int32_t ATK_DIVE_LEAD = 5000;           // the dive aims this much less astern
inline constexpr int16_t ATK_DIVE_PITCH = -3640;
inline constexpr int16_t ATK_DIVE_THROTTLE_CUT = 60;
inline constexpr int16_t ATK_AFTER_RELEASE = 7000;       // timer after a bomb release
inline constexpr int32_t ATK_TORP_AIM = 45000;           // torpedo set-up point from the ship
inline constexpr int16_t ATK_TORP_TURN = 16000;          // ... turned from a stopped ship's heading
inline constexpr int16_t ATK_TORP_RUNIN_STOPPED = 0x4000;
inline constexpr int16_t ATK_TORP_RUNIN_MOVING = 5400;
inline constexpr int32_t ATK_TORP_RELEASE = 14999;
inline constexpr int32_t ATK_PULL_OFF = 15000;           // pull-offs end beyond this
inline constexpr int32_t ATK_STRAFE_PULL_OFF = 16000;
inline constexpr int32_t ATK_BOMBER_RELEASE = 9999;
inline constexpr int16_t ATK_GLIDE_THROTTLE_CUT = 23;
inline constexpr int16_t ATK_RUN_THROTTLE_CUT = 20;
inline constexpr int32_t ATK_GLIDE_RELEASE = 6999;       // height above the target
inline constexpr int32_t ATK_GLIDE_PULL_UP = 3000;
inline constexpr int32_t ATK_GLIDE_BEYOND = 6000;        // the glide's aim past a ship's led point
inline constexpr int32_t ATK_LOW_KEEPS = 15000;          // a low attack above this keeps its altitude
inline constexpr int32_t ATK_GLIDE_HEIGHT = 40000;

// Plane bits set while attacking: bytes +69 and +73 (bits of +66 and +70).
inline constexpr uint16_t OBJ_BITS_LAST_HI = 69;
inline constexpr uint16_t OBJ_BITS_NOW_HI = 73;
inline constexpr uint8_t ATK_BITS_APPROACH = 0x20;  // bit 5
inline constexpr uint8_t ATK_BITS_RUN = 0x40;       // bit 6: no ground-avoidance pull-up
// Ship bytes +66 and +70 bit 3: under attack.
inline constexpr uint8_t SHIP_UNDER_ATTACK = 0x08;
inline constexpr uint16_t SHIP_SPEED_WORD = 117;    // i16: the middle word of the speed +116
inline constexpr uint8_t PLANE_DRAG_DEVICE = 0x04;  // +186 bit 2
inline constexpr uint16_t PLANE_BODY_FWD_VEL = 148;      // i16: body forward velocity (fm_state +48)

// ---- The routines' far addresses (file-relative segment 0DEBh) ----------------------
inline constexpr uint16_t ATK_CODE_SEG = 0x0DEB;
inline constexpr uint16_t ST_BOMBER_STEER_OFF = 0x0548;
inline constexpr uint16_t ST_DIVEBOMB_STEER_OFF = 0x060D;
inline constexpr uint16_t ST_LOW_ATTACK_OFF = 0x0C1E;
inline constexpr uint16_t ST_GLIDE_ATTACK_OFF = 0x0C2F;
inline constexpr uint16_t ST_TORPEDO_STEER_OFF = 0x0C40;
inline constexpr uint16_t ST_ROCKET_STEER_OFF = 0x13AC;
inline constexpr uint16_t ST_STRAFE_STEER_OFF = 0x13F3;
// Registers the seven routines for the flight program (done once, by a
// static initialiser); returns how many it registered.
int g_attack_codeptrs();

// ---- Shared pieces -----------------------------------------------------------------
// Sets +69/+73 bit 5 and flies the set-up for an attack on the point
// (near lvec): inside `far` it turns away from the point; at `far` or
// beyond it answers 1 once the altitude lies within +-tolerance of the
// point's altitude + height, else flies across the line to the point.
// Otherwise it holds that altitude at cruise throttle and answers 0.
int16_t kv_approach_0deb(uint16_t plane, uint16_t point, int32_t far, int32_t tolerance, int32_t height);
// One strafing (rockets 0) or rocket (rockets 1) pass; 1 when the run is
// over or the target is gone.
int16_t strafe_run(uint16_t plane, int16_t rockets);
// The glide (low 0) and low (low 1) attack; 1 when the target is gone.
int16_t level_attack(uint16_t plane, int16_t low);

// ---- The state routines (steer slot); nonzero asks for a think ---------------------
int16_t st_divebomb_steer(uint16_t plane);
int16_t st_torpedo_steer(uint16_t plane);
int16_t st_glide_attack(uint16_t plane);
int16_t st_low_attack(uint16_t plane);
int16_t st_bomber_steer(uint16_t plane);
int16_t st_rocket_steer(uint16_t plane);
int16_t st_strafe_steer(uint16_t plane);
