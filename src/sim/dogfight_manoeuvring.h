// The manoeuvring, defensive and pair states of the dogfight: the manoeuvre
// choice of `dogfight`, the defensive `defend`, `weave`, `cross` and `bank`,
// the states that end or pause a fight (`level`, `level2`, `extend`,
// `recover`, `regroup`), the pair-keeping `cover` and `rejoin`, and the two
// states that fly a manoeuvre (`manoeuvre`, `mnv_extend`). Their descriptors
// are in dogfight_states.h; the dogfight module registers these routines.
// Planes are near offsets of plane_object records (object_rec.h). Main
// thread only.
#pragma once

#include <cstdint>

// ---- Flight-program constants ----------------------------------------------------
inline constexpr uint16_t KV_PAIR_STATION = 0x164E;   // svec: the wingman's station on its partner
inline constexpr uint16_t KV_CROSS_OFFSET = 0x1654;   // svec: the crossing point's offset
inline constexpr uint16_t KV_RECOVER_MNVS = 0x165A;   // 3 x u8: the manoeuvres `recover` chooses from
inline constexpr uint16_t KV_CHOICE20_STATE = 0x165D; // i16: the state of choice 20
inline constexpr uint16_t KV_CHOICE20_ALT = 0x165F;   // i16: its lowest altitude
inline constexpr uint16_t KV_CHOICE20_TEST = 0x1661;  // far (offset, segment at 1663h): allows choice 20
static_assert(KV_RECOVER_MNVS + 3 == KV_CHOICE20_STATE && KV_CHOICE20_TEST + 2 == 0x1663);

// ---- Scratch layouts ----------------------------------------------------------------
// `dogfight`
inline constexpr uint16_t DOGFIGHT_SEEN = 0;    // i16: first pass made
// `defend`
inline constexpr uint16_t DEFEND_SEEN = 0;      // i16: first pass made
inline constexpr uint16_t DEFEND_HEADING = 2;   // i16: heading at entry
inline constexpr uint16_t DEFEND_SIDE = 4;      // i16: weave side
inline constexpr uint16_t DEFEND_SCRATCH = 6;
static_assert(DEFEND_SIDE + 2 == DEFEND_SCRATCH);
// `weave` and `cross`
inline constexpr uint16_t WEAVE_MATE = 0;       // i16: the other plane
inline constexpr uint16_t WEAVE_LIMIT = 2;      // i32: time limit
inline constexpr uint16_t WEAVE_SIDE = 6;       // i16 (weave only)
inline constexpr uint16_t WEAVE_SCRATCH = 8;
static_assert(WEAVE_SIDE + 2 == WEAVE_SCRATCH);
// `bank`
inline constexpr uint16_t BANK_SIDE = 0;        // i16: nonzero banks left
// `regroup`
inline constexpr uint16_t REGROUP_COUNT = 0;    // i16: frame-step units to the next refresh
inline constexpr uint16_t REGROUP_TOWARD = 2;   // i16: the plane steered to
inline constexpr uint16_t REGROUP_SCRATCH = 4;
static_assert(REGROUP_TOWARD + 2 == REGROUP_SCRATCH);

// ---- Pilot profile and aircraft_rec fields ---------------------------------------------
inline constexpr uint16_t DFM_PP_EXTEND_TIME = 6;    // i16 x 256: extend time
inline constexpr uint16_t DFM_PP_BANK = 12;          // i16: maximum bank
inline constexpr uint16_t DFM_PP_EXTEND_CHANCE = 24; // i16: chance to extend at the start of a fight
inline constexpr uint16_t DFM_PP_SKILL = 32;         // i16
inline constexpr uint16_t DFM_PP_PAIR = 34;          // i16: pair manoeuvres allowed when nonzero
inline constexpr uint16_t DFM_PP_WEIGHTS = 44;       // 21 x i8: weights of manoeuvres 0..20
inline constexpr uint16_t DFM_PP_WEAVE_CHANCE = 76;  // i16
inline constexpr uint16_t DFM_PP_CROSS_CHANCE = 78;  // i16: a cross without weave
inline constexpr uint16_t DFM_AC_RECOVER_PITCH = 58; // i16
inline constexpr uint16_t DFM_AC_SKILL_CAPS = 62;    // 21 x i8: 0 cannot fly it, else the skill cap + 1
inline constexpr int16_t DFM_CHOICES = 21;           // manoeuvres 0..19 and choice 20
inline constexpr int16_t DFM_CHOICE_STATE = 20;

// ---- Plane fields and bits --------------------------------------------------------------
inline constexpr uint8_t OBJ26_STATION_MIRRORED = 0x80;  // +26 bit 7
inline constexpr uint8_t OBJ66_FULL_POWER = 0x10;        // +66 and +70 bit 4
inline constexpr uint8_t OBJ67_BANK_DONE = 0x01;         // +67 and +71 bit 0
inline constexpr uint8_t OBJ67_AIM_WORSE = 0x04;         // +67 and +71 bit 2
inline constexpr uint16_t SC_NO_HELP = 0x0020;           // state flag bit 5: a mate that cannot help

// ---- Distances, angles and times --------------------------------------------------------
inline constexpr int32_t WEAVE_TIME_LIMIT = 50000;
inline constexpr int16_t WEAVE_SWING = 3000;      // the weave's offset from its heading
inline constexpr int16_t WEAVE_FLIP_ERROR = 400;  // the side turns at an error this large
inline constexpr int16_t STATION_ROLL_HYST = 3000;
inline constexpr int32_t HELP_MATE_DIST = 7999;   // ldist3
inline constexpr int32_t DEFEND_DIST = 8999;      // plane +211
inline constexpr uint16_t DEFEND_NOSE_HALF = 0x4000;
inline constexpr uint16_t WEAVE_NOSE_HALF = 0x3000;
inline constexpr int16_t PAIR_NEAR = 200;         // ldist3 taken as i16, above it
inline constexpr int16_t PAIR_START = 4000;       // below it
inline constexpr int16_t PAIR_TOLERANCE = 0x3800;
inline constexpr int32_t PAIR_STATION_DIST = 5000;
inline constexpr int16_t LEVEL_TIMER_CUT = 3000;
inline constexpr int32_t REGROUP_REFRESH = 10000;
inline constexpr int32_t REGROUP_JOIN_DIST = 8000;
inline constexpr int16_t CROSS_AHEAD = 5000;
inline constexpr int32_t CROSS_NEARER_MARGIN = 500;
inline constexpr int32_t CROSS_CRUISE_DIST = 11999;
inline constexpr int16_t CROSS_GAP = 5000;
inline constexpr uint16_t CROSS_SIDE_TURN = 0x4000;
inline constexpr int16_t LEVEL2_THROTTLE_CUT = 20;

// ---- Radio messages (group 7) ------------------------------------------------------------
inline constexpr int16_t RADIO_PAIR_MANOEUVRE = 56;  // record +0: 16000 or -16000
inline constexpr int16_t RADIO_HELP_CROSS = 89;      // record +22: the plane in trouble
inline constexpr int16_t DFM_RADIO_BYTES = 24;
inline constexpr int16_t PAIR_RADIO_SIDE = 16000;

// ---- Entries --------------------------------------------------------------------------------
// Enters `level` (level nonzero) or `extend` with the brain timer profile
// +6 x 256 taken as a signed 16-bit value.
void extend_enter(uint16_t plane, int16_t level);
void weave_enter(uint16_t plane, uint16_t mate);
// Also makes target the plane's target.
void cross_enter(uint16_t plane, uint16_t mate, uint16_t target);
void bank_enter(uint16_t plane, int16_t side);

// ---- Queries and steps ---------------------------------------------------------------------
// The station on the partner (the svec at 164Eh, x negated when
// mirrored) to out; returns out.
uint16_t slot_offset(uint16_t plane, uint16_t partner, uint16_t out);
// Steers toward heading +3000 (side 1) or -3000 (side 0) at pitch 0; the
// side, flipped once the heading error is at least 400 on the side's sign.
int16_t weave(uint16_t plane, int16_t heading, int16_t side);
// The heading at entry while in `defend`, else the current heading.
int16_t target_heading(uint16_t plane);

// ---- Steer and think routines -------------------------------------------------------------
int16_t st_dogfight_steer(uint16_t plane);
int16_t st_defend_steer(uint16_t plane);
int16_t st_defend_think(uint16_t plane);
int16_t st_weave_steer(uint16_t plane);
int16_t st_cross_steer(uint16_t plane);
int16_t st_bank_steer(uint16_t plane);
int16_t st_cover_steer(uint16_t plane);
int16_t st_rejoin_steer(uint16_t plane);
int16_t st_manoeuvre_steer(uint16_t plane);
int16_t st_manoeuvre_then_extend(uint16_t plane);
int16_t st_level_steer(uint16_t plane);
int16_t st_extend_steer(uint16_t plane);
int16_t st_level2_steer(uint16_t plane);
int16_t st_recover_steer(uint16_t plane);
int16_t st_regroup_steer(uint16_t plane);
