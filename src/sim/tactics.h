// Tactics of fighters against an air target.
#pragma once

#include <cstdint>

// Tactic state descriptors (state_class, flight program data).
inline constexpr uint16_t KV_STATE_PAIR_ATTACK = 0x131A;
inline constexpr uint16_t KV_STATE_TAC_B_PASS = 0x1574;
// Scratch of `tac_B_pass`: the heading at entry.
inline constexpr uint16_t TAC_B_HEADING = 0;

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

// Alert 6 on the victim when the plane's target lies within 6999 and its
// +249 has run out (then +249 = 2500).
void alert_victim(uint16_t plane, uint16_t victim);

// Registration of the tactic states: class_register_n over the five pair
// tactics (list 12D4h), the five tactic-set states (list 15C4h) and the
// two hold states (list 161Eh).
void tactics_register();
void tactic1027_register();
void hold_register();
