// Scoring as it happens: the credit of the player's and his flight's kills,
// ship hits and destroyed ground targets into the result block and the
// result record (sim/goal_state.h), the kill value of a plane, the value
// sums of a ship, and whether the player came down nearer to the enemy
// (captured). The simulation reaches kill_credit and target_credit through
// its shell table (sim/shell_calls.h). Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"
#include "sim/wingman_orders.h"  // SHIP_TYPE_CLASS

// Image data read here.
inline constexpr uint16_t KV_SKILL_BONUS = 0x1930;  // 4 x i16: kill bonus by pilot slot AND 3
inline constexpr uint16_t SKILL_BONUS_MASK = 3;
// Fields of the type and pilot records read here.
inline constexpr uint16_t AIRCRAFT_KILL_VALUE = 125;  // aircraft type record u16
inline constexpr uint16_t AIRCRAFT_NAME = 10;         // aircraft type record: the type's name
inline constexpr uint16_t SHIP_TYPE_VALUE = 152;      // ship type record i16
inline constexpr uint16_t PROFILE_NAMED = 65;         // pilot profile u8: non-zero when the name is told
inline constexpr uint16_t PROFILE_NAME = 88;          // pilot profile: the pilot's name
// An ace (pilot slot ACE_SLOT_MIN or above, death.h) is worth this much extra.
inline constexpr int16_t ACE_KILL_BONUS = 100;
// A heavy hit on a ship is credited again only once its timer has run out.
inline constexpr int16_t SHIP_HIT_TIMER = 1500;
// The class words (AND 1Fh) of the ground objects of side 0 and side 1.
inline constexpr uint16_t GROUND_CLASS_MASK = 0x1F;
inline constexpr uint16_t GROUND_CLASS_SIDE0 = 2;
inline constexpr uint16_t GROUND_CLASS_SIDE1 = 16;
// The starting best distance of the capture test.
inline constexpr uint32_t CAPTURE_FAR = 1000000000;
// A ship's damage word of a ship wholly destroyed.
inline constexpr int16_t SHIP_DAMAGE_FULL = 1024;

// The kill points of a plane: its type's kill value plus the skill bonus of
// its pilot slot, or ACE_KILL_BONUS for an ace.
int16_t kill_value(uint16_t plane);
// A ship's type value into the i16 at value_at, and its destroyed part
// into the i32 at destroyed_at.
void ship_value(uint16_t ship, uint8_t side, uint16_t value_at, uint16_t destroyed_at);
// A plane or ship hit (destroyed non-zero: destroyed) by ordnance of the class.
void kill_credit(uint16_t shooter, uint16_t victim, int16_t weapon_class, int16_t weapon_type, int16_t zero,
                 int16_t destroyed);
// A ground object hit; entry is the far pointer of its {block, index} pair.
void target_credit(uint16_t shooter, far_ptr object, far_ptr entry, int16_t weapon_class, int16_t weapon_type,
                   int16_t damage, int16_t destroyed);
// 1 when the nearest ground object or ship to the player's plane, an
// enemy's counted at twice its distance, is the enemy's.
int16_t captured();
