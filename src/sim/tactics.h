// Tactics of fighters against an air target: the pair tactics against a
// steady target (`spread`, `bracket`, `pair_pursue`, `pair_attack`,
// `pair_break`), the energy tactics against a manoeuvring one (`tac_A_lag`
// .. `tac_E_loop`), the fight choice between dogfighting and a tactic, and
// the `hold` state that flies a plane on and then takes it out of the
// world. Planes are near offsets of plane_object records (object_rec.h).
// Main thread only.
#pragma once

#include <cstdint>

// ---- State descriptors (state_class, flight program data) -------------------
inline constexpr uint16_t KV_STATE_PAIR_PURSUE = 0x12DE;
inline constexpr uint16_t KV_STATE_SPREAD = 0x12F2;
inline constexpr uint16_t KV_STATE_BRACKET = 0x1306;
inline constexpr uint16_t KV_STATE_PAIR_ATTACK = 0x131A;
inline constexpr uint16_t KV_STATE_PAIR_BREAK = 0x132E;
inline constexpr uint16_t KV_STATE_TAC_A_LAG = 0x1560;
inline constexpr uint16_t KV_STATE_TAC_B_PASS = 0x1574;
inline constexpr uint16_t KV_STATE_TAC_C_EXTEND = 0x1588;
inline constexpr uint16_t KV_STATE_TAC_D_ZOOM = 0x159C;
inline constexpr uint16_t KV_STATE_TAC_E_LOOP = 0x15B0;
inline constexpr uint16_t KV_STATE_HOLD = 0x15F6;
// Near-pointer lists handed to class_register_n.
inline constexpr uint16_t KV_TACTICS_LIST = 0x12D4;     // the 5 pair tactics
inline constexpr int16_t TACTICS_COUNT = 5;
inline constexpr uint16_t KV_TACTIC_SET_LIST = 0x15C4;  // the 5 energy tactics
inline constexpr int16_t TACTIC_SET_COUNT = 5;
inline constexpr uint16_t KV_HOLD_LIST = 0x161E;        // `hold` and a second state
inline constexpr int16_t HOLD_COUNT = 2;
static_assert(KV_TACTICS_LIST + 2 * TACTICS_COUNT == KV_STATE_PAIR_PURSUE);

// ---- Scratch layouts ----------------------------------------------------------
inline constexpr uint16_t PAIR_ROW = 0;         // i16: pair_pursue, bracket, pair_attack, pair_break
inline constexpr uint16_t PAIR_SIDE = 2;        // i16 pair_pursue: 0 unset, 1 (x mirrored) or 2
inline constexpr uint16_t PAIR_AIMED = 2;       // i16 pair_attack: the target was within +-2000
inline constexpr uint16_t PAIR_COUNTDOWN = 2;   // i16 pair_break
inline constexpr uint16_t TAC_A_ALT = 0;        // i32: the aim point's altitude offset
inline constexpr uint16_t TAC_A_FLAG = 4;       // i16: 1 at entry
inline constexpr uint16_t TAC_B_HEADING = 0;    // i16: the heading at entry
inline constexpr uint16_t TAC_C_PHASE = 0;      // i16: index of the pitch table
inline constexpr uint16_t TAC_C_EVADING = 2;    // i16
inline constexpr uint16_t TAC_C_COUNTDOWN = 4;  // i16
inline constexpr uint16_t TAC_D_COUNTDOWN = 0;  // i16
inline constexpr uint16_t TAC_D_BEST = 2;       // i32: best altitude advantage
inline constexpr uint16_t TAC_D_TOWARD = 6;     // i16
inline constexpr uint16_t HOLD_PHASE = 0;       // i16: 1 counting by the frame step, 0 by passes
inline constexpr uint16_t HOLD_COUNTER = 2;     // i16
inline constexpr uint16_t HOLD_NEXT = 4;        // u16: the state entered on leaving

// ---- Constants of the flight program's data --------------------------------------
inline constexpr uint16_t KV_PAIR_RANGE = 0x12AC;     // i16 by row: pair_attack's firing range
inline constexpr uint16_t KV_PAIR_OFFSETS = 0x12B6;   // svec by row: pair_pursue's offset
inline constexpr uint16_t KV_BRACKET_ALT = 0x12BA;    // i16 by row (6 apart): the svec's z word
inline constexpr uint16_t KV_SPREAD_DIST = 0x12D0;    // i16
inline constexpr uint16_t KV_SPREAD_ALT = 0x12D2;     // i16
inline constexpr uint16_t KV_TAC_C_PITCH = 0x1552;    // i16 by phase
inline constexpr uint16_t KV_ADVICE_OFF = 0x57CF;     // u8: the take-off advice is off
static_assert(KV_PAIR_OFFSETS + 4 == KV_BRACKET_ALT && KV_SPREAD_ALT + 2 == KV_TACTICS_LIST);

// ---- Far addresses of the routines (file-relative) ----------------------------
inline constexpr uint16_t TACTICS_PAIR_SEG = 0x0619;
inline constexpr uint16_t ST_BRACKET_STEER_OFF = 0x01DC;
inline constexpr uint16_t ST_PAIR_PURSUE_STEER_OFF = 0x0304;
inline constexpr uint16_t ST_PAIR_ATTACK_STEER_OFF = 0x04A2;
inline constexpr uint16_t ST_PAIR_BREAK_STEER_OFF = 0x05A8;
inline constexpr uint16_t ST_SPREAD_STEER_OFF = 0x0602;
inline constexpr uint16_t TACTICS_SET_SEG = 0x1027;
inline constexpr uint16_t ST_A_STEER_OFF = 0x02D3;
inline constexpr uint16_t ST_B_STEER_OFF = 0x046B;
inline constexpr uint16_t ST_C_STEER_OFF = 0x0680;
inline constexpr uint16_t ST_E_STEER_OFF = 0x0822;
inline constexpr uint16_t ST_D_STEER_OFF = 0x0845;
inline constexpr uint16_t TACTIC_THINK_OFF = 0x0956;
inline constexpr uint16_t TACTICS_HOLD_SEG = 0x1133;
inline constexpr uint16_t ST_HOLD_ACT_OFF = 0x003A;
inline constexpr uint16_t IS_NONZERO_OFF = 0x00CE;

// ---- Fields read ------------------------------------------------------------------
inline constexpr uint8_t OBJ31_ENERGY_ADV = 0x10;   // +31: the cached energy verdict (may fight)
inline constexpr uint16_t PLANE_VDISP = 110;        // i16: vertical displacement per frame
inline constexpr uint16_t PLANE_FWD_VEL = 148;      // i16: body forward velocity
// aircraft_rec (type_data.h): AC_CLASS +56 nonzero takes a tactic always,
// AC_CLIMB_MODE1/2 +60/+61 the evading phases of tac_C_extend (skilled,
// not), AC_CLIMB_PITCH +87 tac_D_zoom's pitch, AC_ENERGY +89 the energy
// rating, compared signed.
inline constexpr uint16_t AC_84 = 84;               // u8: zero lets side 1 keep dogfighting
inline constexpr uint16_t PP_PRESS_ON = 20;         // i16 in 1024: press on against better energy
inline constexpr uint16_t PP_SKILL = 32;            // i16 in 1024
inline constexpr uint16_t PP_PAIR_TACTIC = 40;      // i16: 4 spread, else the bracket row
inline constexpr uint16_t PP_HEADON_SPREAD = 42;    // i16: nonzero spreads on head-on passes
inline constexpr uint16_t PP_LOOP_CHANCE = 66;      // i16 in 1024
inline constexpr uint16_t FMREQ_HOLD_LEVEL = 0x08;  // plane +193 bit 3

// ---- Numbers of the rules ----------------------------------------------------------
inline constexpr int32_t VERDICT_TIME = 56000;      // +223: the energy verdict holds this long
inline constexpr int16_t SPREAD_ROW = 4;            // pair_attack row after a spread; profile +40 value
inline constexpr int32_t PASS_NEAR = 12000;         // tactic_energy and tac_A_lag's firing-pass range
inline constexpr int16_t HOLD_COUNTER_START = 8960;
inline constexpr int32_t HOLD_AWAY_XY = 1000000000;  // where a held plane leaves the world
inline constexpr int32_t HOLD_AWAY_ALT = 500000000;

// State flag bit 4: a state that leaves combat when told (not fighting).
inline constexpr uint16_t SC_NOT_FIGHTING = 0x0010;
// A target whose heading rate (fm_state +42) lies in -50..49 flies steady.
inline constexpr int16_t STEADY_RATE_HALF = 50;
// alert_victim: the victim is warned within this distance (+211), and
// not again until the plane's countdown +249 has run out.
inline constexpr int32_t VICTIM_ALERT_DIST = 6999;
inline constexpr int16_t VICTIM_ALERT_REPEAT = 2500;
inline constexpr int16_t ALERT_UNDER_ATTACK = 6;

// 1 in `defend`; 0 in a state with flag bit 4; else 1 when the plane flies
// steady (a target a wingman may make a firing pass on).
int16_t target_vulnerable(uint16_t plane);
// Enters `tac_B_pass` with the plane's heading in its scratch.
void st_b_enter(uint16_t plane);
// Within 6999 of its target with +249 run out: raises alert 6 on the
// victim from the plane and restarts +249 at 2500.
void alert_victim(uint16_t plane, uint16_t victim);

// Moves the lvec at `point` n along `heading` (level), in steps of at
// most 32000.
void point_ahead(uint16_t point, int16_t heading, int32_t n);
// The elevation from lvec a to lvec b: bearing32(b altitude - a altitude,
// ldist2(a, b)).
int16_t elevation_to(uint16_t a, uint16_t b);

// ---- Choosing -----------------------------------------------------------------------
// 0: keep the current dogfight state; 1: a tactic was entered.
int16_t fight_choose(uint16_t plane, uint16_t target);
// The plane may fight the target by energy (the verdict is cached in +31
// bit 4 for 56000 units of the +223 timer).
int16_t energy_advantage(uint16_t plane, uint16_t target);
// A pair tactic against a steady target, else an energy tactic.
void tactic_choose(uint16_t plane);
// tac_B_pass, tac_A_lag or tac_C_extend by the gunnery solution.
void tactic_energy(uint16_t plane, uint16_t target);
// The last live member of the target's flight (the target aside) within
// +-4096 of the plane's nose in heading and pitch and within 7999; 0 none.
uint16_t other_in_front(uint16_t plane);

// ---- Entering -----------------------------------------------------------------------
void st_a_enter(uint16_t plane, uint16_t target);
void st_c_enter(uint16_t plane);
void st_hold_enter(uint16_t plane, uint16_t next);
// DGROUP 57CFh = 1: the shell's take-off advice stays off.
void skip_hook();

// ---- State routines (steer: nonzero asks for a think pass now) ------------------
int16_t st_spread_steer(uint16_t plane);
int16_t st_bracket_steer(uint16_t plane);
int16_t st_pair_pursue_steer(uint16_t plane);
int16_t st_pair_attack_steer(uint16_t plane);
int16_t st_pair_break_steer(uint16_t plane);
int16_t st_a_steer(uint16_t plane);
int16_t st_b_steer(uint16_t plane);
int16_t st_c_steer(uint16_t plane);
int16_t st_d_steer(uint16_t plane);
int16_t st_e_steer(uint16_t plane);
// Think routine of the tactic states: a new target choice, +223 = 0; 1.
int16_t tactic_think(uint16_t plane);
// Act routine of `hold`.
int16_t st_hold_act(uint16_t plane);
int16_t is_nonzero(int16_t v);

// ---- Registration -------------------------------------------------------------------
void tactics_register();
void tactic1027_register();
void hold_register();
// Registers the 13 routines' far addresses (also at start-up, from a
// static initialiser); returns how many.
int ai_tactics_codeptrs();
