// Gunnery of the computer pilots and of every gun station: the per-frame
// pass that aims each plane's guns at its target, rates the shot and
// fires in bursts; the aim solution and its per-frame cache; the player's
// threat update on the nearest enemy; the hit counter that bullets raise;
// and the nearest-enemy queries. Planes are near offsets of plane_object
// records (object_rec.h). Main thread only.
#pragma once

#include <cstdint>

#include "sim/ai_was_hit.h"
#include "sim/goal_state.h"

// ---- Aim solution (12 bytes, at KV_AIM and cached at plane +203) --------------
inline constexpr uint16_t AIM_GUN = 0;          // i16: -1 none bears, 0 fixed guns, k station k
inline constexpr uint16_t AIM_PITCH_ERR = 2;    // i8: (true - lead pitch) >> 4, 80h out of range
inline constexpr uint16_t AIM_HEADING_ERR = 3;  // i8: the same for the heading
inline constexpr uint16_t AIM_PITCH = 4;        // i16: lead pitch minus the plane's
inline constexpr uint16_t AIM_HEADING = 6;      // i16: lead heading minus the plane's
inline constexpr uint16_t AIM_DIST = 8;         // i32
inline constexpr uint16_t AIM_SIZE = 12;
static_assert(AIM_DIST + 4 == AIM_SIZE);
inline constexpr uint8_t AIM_NO_ERR = 0x80;
inline constexpr int16_t AIM_NONE = -1;

// ---- Plane fields of the gunnery ------------------------------------------------
inline constexpr uint16_t PLANE_HITS = 242;        // u8: hits taken while +255 runs
inline constexpr uint16_t PLANE_LEAD_HEADING = 251;  // i16: lead heading one frame ahead, relative
inline constexpr uint16_t PLANE_LEAD_PITCH = 253;    // i16: lead pitch one frame ahead, relative
inline constexpr uint16_t PLANE_HIT_MEMORY = 255;  // i16: countdown
inline constexpr uint16_t PLANE_BURST = 257;       // i16: burst or pause countdown
inline constexpr uint8_t OBJ26_AIM_CACHED = 0x10;  // +26: +203 holds this frame's solution
inline constexpr uint8_t OBJ27_FIXED_EMPTY = 0x80; // +27: fixed guns no longer considered
inline constexpr uint8_t OBJ30_TOLD_STATION = 0x20;  // +30: the player heard the first station is empty
inline constexpr uint8_t OBJ31_HOLD_FIRE = 0x20;   // +31: a pause runs (stations)
inline constexpr uint8_t BITS_FIRED = 0x20;        // +66/+70: fired this frame
inline constexpr uint8_t BITS_CROSSED = 0x04;      // +67: a crossing mate spoils the aim
inline constexpr uint8_t BITS_SHOT_AT = 0x02;      // +67/+71: being shot at
inline constexpr uint8_t BITS_HIT_OFTEN = 0x02;    // +68/+72: hit too often
inline constexpr uint8_t BITS_PLAYER_FIRED = 0x01; // +68 of the player's plane

// ---- Data of the flight program -------------------------------------------------
inline constexpr uint16_t KV_AIM = 0x5682;             // the aim solution being built
inline constexpr uint16_t KV_GUNNER_ACCURACY = 0x1646; // i16: station gunners, AI classes other than 3
inline constexpr uint16_t KV_GUNNER_ACCURACY_C3 = 0x1648;
inline constexpr uint16_t KV_GUNNER_LEAST = 0x164A;    // i16: least rating, classes other than 3
inline constexpr uint16_t KV_GUNNER_LEAST_C3 = 0x164C;
inline constexpr uint16_t KV_FIRE_WARNING = 0x5820;    // i16: countdown between warnings
inline constexpr uint16_t KV_REALISM_WARN = 0x42D1;    // u8: realism byte; 0 warns the player

// ---- Rules -------------------------------------------------------------------------
inline constexpr int32_t AIM_RANGE = 15000;        // guns farther than this are not aimed
inline constexpr int32_t SHOT_RANGE = 5999;        // shots farther than this are not rated
inline constexpr int16_t FIRE_WARNING_PERIOD = 6000;
inline constexpr int16_t BURST_BASE = 1500;        // + (draw AND 3FFh)
inline constexpr uint16_t BURST_MASK = 0x03FF;
inline constexpr int16_t PAUSE_BASE = 5000;        // + (draw AND FFFh)
inline constexpr uint16_t PAUSE_MASK = 0x0FFF;
inline constexpr int16_t HIT_MEMORY = 2000;
inline constexpr int32_t THREAT_RANGE = 19999;     // the player's threat update
inline constexpr int32_t NO_ENEMY_DIST = 0x7FFFFFFF;
inline constexpr uint8_t MISSION_NO_GUNNERY = 5;   // mission kind without gunnery
// Messages: the warning of string group 1, the empty first station (group
// 1 with text 39 of group 7), a pure fighter out of ammunition (radio
// group 7).
inline constexpr int16_t MSG_GROUP = 1;
inline constexpr int16_t MSG_FIRED_AT = 70;
inline constexpr int16_t MSG_STATION_EMPTY = 57;
inline constexpr int16_t TEXT_GROUP = 7;
inline constexpr int16_t TEXT_STATION = 39;
inline constexpr int16_t RADIO_GUNS_EMPTY = 83;

// The per-frame pass (no arguments).
void all_gunnery();
// The near pointer of the plane's cached solution (+203), computed once a
// frame.
uint16_t gun_solution(uint16_t plane);
// Fills KV_AIM for plane aiming at target and returns it.
uint16_t aim_solution(uint16_t plane, uint16_t target);
// 0 no shot, 1 a clean shot, 2 a scattered shot.
int16_t shot_quality(uint16_t solution, int16_t accuracy, int16_t least);
// Fires gun (0 the fixed guns, k station k) along the near angles3; the
// distance is not used.
void ai_fire(uint16_t plane, int16_t gun, uint16_t angles, int32_t distance, int16_t scattered);
// The player's alerts on the nearest enemy, in the player's think pass.
void player_threat_update(uint16_t plane);
// Stations of the plane's gun list.
int16_t turret_count(uint16_t plane);
// The nearest plane not down among the planes of the side other than side,
// 0 when none; its ldist2 distance from the near lvec pos (NO_ENEMY_DIST
// when none) through out when out is not 0.
uint16_t nearest_in_list(uint16_t pos, int16_t side, uint16_t out);
uint16_t nearest_enemy(uint16_t plane, uint16_t out);
uint16_t kv_nearest_enemy_1284(uint16_t plane, uint16_t out);
// 1 when a sits on b's tail along the near angles3 dir (from a to b).
int16_t on_tail(uint16_t a, uint16_t b, uint16_t dir);
void combat_init();
void combat_end();
