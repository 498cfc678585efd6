// Attack notice and radio sighting calls: whether a plane under attack
// notices its attacker (alone or through its wingman), the bandit calls
// spoken to the player, and the contact report of the radio menu. Planes
// are near offsets of the flight program's data segment. Main thread only.
#pragma once

#include <cstdint>

// Plane +66 bit 5: the plane fired in this or the last frame; +67 bit 1:
// it is being shot at.
inline constexpr uint8_t OBJ66_FIRED = 0x20;
inline constexpr uint8_t OBJ67_SHOT_AT = 0x02;
// Notice within this of the pilot's own target is harder.
inline constexpr int32_t NOTICE_NEAR_TARGET = 7999;
inline constexpr int32_t WINGMAN_RANGE = 9999;
// A bandit is called when its relative bearing lies outside this span.
inline constexpr int16_t BEHIND_LOW = -21760;
inline constexpr int16_t BEHIND_HIGH = 21759;
// Planes that count as pointing at the player.
inline constexpr int32_t POINTING_RANGE = 9999;
inline constexpr int16_t POINTING_LOW = -11008;
inline constexpr int16_t POINTING_HIGH = 11007;
// The contact report's sector and how many elements it sights.
inline constexpr int16_t CONTACT_LOW = -11000;
inline constexpr int16_t CONTACT_HIGH = 10999;
inline constexpr int16_t CONTACT_ELEMENTS = 16;
// Radio group 7 bandit calls.
inline constexpr int16_t MSG_BANDIT_SEEN = 28;
inline constexpr int16_t MSG_BANDIT = 30;
inline constexpr int16_t MSG_BANDITS_FIRING = 31;  // + the player's side

// 1 when the plane notices its attacker, else 0.
int16_t ai_spot_reaction(uint16_t plane, uint16_t attacker);
// 1 on a successful notice roll of viewer against target.
int16_t can_see(uint16_t viewer, uint16_t target);
// The first member of the plane's flight not down whose pair leader is
// the plane, or 0.
uint16_t my_wingman(uint16_t plane);
// Queues a bandit call when the bandit is behind the player; caller 0: no
// particular speaker.
void radio_bandit_call(uint16_t bandit, uint16_t caller);
// Bit 0 when an enemy element lies in the direction the player asks
// about (heading + rel), bit 1 a friendly one; the first enemy's bearing
// into the near i16 out_bearing and its centre into the near lvec out_pos
// (either may be 0).
int16_t player_contact_report(int16_t rel, uint16_t out_bearing, uint16_t out_pos);
