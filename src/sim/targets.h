// Target selection and threat scoring of computer pilots: the best offer
// that target choice collects, the offers of ship groups, places, enemy
// planes and the climb, acting on the best offer, the per-frame combat
// bookkeeping of plane flights, alerting a flight, re-pairing a flight
// when a plane goes down, the once-per-mission help call, and the small
// queries on planes and flights. Planes, ships, places and flights are
// near offsets of their records (object_rec.h). Main thread only.
#pragma once

#include <cstdint>

// ---- The best offer (12 bytes at DGROUP 5814h) ---------------------------------
inline constexpr uint16_t KV_BEST_OFFER = 0x5814;
inline constexpr uint16_t OFFER_PRIORITY = 0;  // i16: first key
inline constexpr uint16_t OFFER_SCORE = 2;     // i16: second key
inline constexpr uint16_t OFFER_KEY3 = 4;      // i16: third key, always 0
inline constexpr uint16_t OFFER_TARGET = 6;    // i16: plane, ship or place
inline constexpr uint16_t OFFER_ACTION = 8;    // u16: a state, or one of the two codes
inline constexpr uint16_t OFFER_SPARE = 10;    // i16: 0
inline constexpr uint16_t OFFER_SIZE = 12;
static_assert(OFFER_SPARE + 2 == OFFER_SIZE);
inline constexpr uint16_t ACTION_ATTACK_SHIP = 0x5800;
inline constexpr uint16_t ACTION_ATTACK_PLACE = 0x57EC;

// ---- Flight program tables and variables -------------------------------------
inline constexpr uint16_t KV_FIGHT_WINDOW = 0x1644;     // u16: near pointer to nearest, best, farthest (i16)
inline constexpr uint16_t KV_THREAT_ANGLES_T = 0x1622;  // 3 x i16 added to the own angles
inline constexpr uint16_t KV_THREAT_ANGLES_V = 0x1628;  // 3 x i16 the own angles are taken from
inline constexpr uint16_t KV_CLASS_FACTORS = 0x1634;    // 5 x i16 by target class, 1024 = 1
inline constexpr uint16_t KV_PLAYER_FACTORS = 0x163E;   // i16 by the signed realism byte 42D2h
inline constexpr uint16_t KV_HELP_SENT = 0x57EA;        // i16: the help call of this mission was sent
inline constexpr uint16_t KV_ORDER_SHIP_GROUPS = 0x4765;// i16: ship groups first in flight_order
inline constexpr uint8_t MISSION_NO_TARGETS = 5;        // mission kind without target choice

// ---- Fields and flags --------------------------------------------------------
inline constexpr uint8_t OBJ27_ORDERED = 0x10;    // set by the wingman orders that engage
inline constexpr uint8_t OBJ28_ENGAGED = 0x01;    // the last target choice found something
inline constexpr uint8_t OBJ28_DONE = 0x80;       // counts as done for its flight
inline constexpr uint8_t OBJ29_DONE = 0x01;       // ship: done
inline constexpr uint16_t PLANE_POWER = 164;      // i16: engine power (fm_state +64)
inline constexpr uint8_t FLT58_ALERTED = 0x10;
inline constexpr uint8_t FLT59_ENGAGED = 0x01;
inline constexpr uint8_t FLT59_BREAK_OFF = 0x04;
inline constexpr uint8_t COVER_FLIGHTS = 0, COVER_PLACES = 1, COVER_SHIPS = 2;
// State flags read here (state_class +6).
inline constexpr uint16_t SC_TARGET_HOLD = 0x0400;  // bit 10: no target choice in this state
inline constexpr uint16_t SC_KEEP_PAIR = 0x0200;    // bit 9
// Pilot profile and type fields.
inline constexpr uint16_t PP_HEAD_ON_CHANCE = 26;   // i16 in 1024
inline constexpr uint16_t PP_WING_THRESHOLD = 22;   // i16: score a wingman needs to beat
inline constexpr uint16_t PP_68 = 68;               // i16: energy handicap
inline constexpr uint16_t SHIP_TYPE_STRAFE = 109;   // ship_type_rec u8: may be strafed
inline constexpr int16_t WEAK_POWER = 810;          // engine power below this is weak

// Numbers read by the offers.
inline constexpr int32_t SHIP_GROUP_NEAR = 50000;         // ldist2 below: a ship group is near
inline constexpr int32_t PLACE_NEAR = 80000;        // ldist2 below: a place is offered
inline constexpr int16_t GROUND_SCORE = 10000;      // a ship's or place's score before its class
inline constexpr int32_t PLANE_FAR = 60000;         // beyond the window: offered below this, (60000 - D) >> 4
inline constexpr int32_t DIVE_BELOW = -5000;        // the enemy this much lower: dive
inline constexpr int32_t MAX_PLAYER_SCORE = 32000;
inline constexpr int32_t ESCORT_NEAR = 29999;        // an enemy this near the escorted flight
inline constexpr int32_t COVER_PASS_DIST = 14999;    // a wingman covering the player passes within this

// Radio messages of group 7 sent here.
inline constexpr int16_t RADIO_BREAK_OFF = 82;
inline constexpr int16_t RADIO_HELP_WINGMAN = 84;
inline constexpr int16_t RADIO_HELP_PLAYER_LEADS = 87;

// ---- Choosing and offering ----------------------------------------------------
int16_t ai_think_target(uint16_t plane);
int16_t choose_target(uint16_t plane, int16_t class_flag, int16_t ordnance_flag);
void engage_best(uint16_t plane);
void offer(int16_t priority, uint16_t action, uint16_t target, int16_t score);
void offer_keep(uint16_t record);
void offer_climb(uint16_t plane, uint16_t target);
int16_t cmp3_gt(uint16_t a, uint16_t b);
int16_t offer_air_target(uint16_t plane, uint16_t enemy);
// Summaries (plane_rec, 20 bytes): position, pitch, roll, heading, airspeed.
inline constexpr uint16_t SUM_POS = 0, SUM_ANGLES = 12, SUM_SPEED = 18, SUM_SIZE = 20;
int16_t threat_score(uint16_t a, uint16_t b, uint16_t out_aim);
int16_t aim_factor(uint16_t target_pos, uint16_t own_pos, uint16_t angles);
int16_t kv_target_class(uint16_t plane, uint16_t target, int16_t place_flag);
int16_t apply_class(int16_t score, uint16_t plane, uint16_t target, int16_t place_flag);
uint16_t pursuit_variant(uint16_t plane);

// ---- Flights --------------------------------------------------------------------
void flight_targets_update(uint16_t flight);
void alert_flight(uint16_t plane);
void ai_forget_plane(uint16_t plane);
void help_msg(uint16_t plane);
void help_msg_reset();
int16_t bomber_cover_think(uint16_t plane);

// ---- Queries --------------------------------------------------------------------
// Nonzero when the plane is down (+26 bit 0 or 6).
int16_t plane_is_down(uint16_t plane);
// Writes the members not down to the near list out; their number.
int16_t flight_alive_members(uint16_t flight, uint16_t out);
int16_t flight_all_done(uint16_t flight);
int16_t covers(uint16_t target, uint16_t plane);
int16_t flight_protects_obj(uint16_t object, uint16_t plane);
int16_t within_50000(uint16_t a, uint16_t b);
int16_t attackers_of(uint16_t target, uint16_t except);
int16_t low_power(uint16_t plane);
void targeting_nop();
