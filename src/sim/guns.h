// Firing the guns of planes: the trigger and the computer pilots' shots
// through gun_fire, one gun group at a time, and the bullet that each shot
// places in the ordnance pool; the player's choice of gun group; the
// queries and damage of gun stations. The gun lists and gun state they
// work on come from guns_load. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"
#include "sim/guns_load.h"

// Firing variables: the gun record and gun-state entry being fired and the
// guns fired by the current call (1 group A side 0, 2 group A side 1, OR
// 4 group B side 0, OR 8 group B side 1), which the muzzle flashes read.
inline constexpr uint16_t KV_GUN_RECORD = 0x134A;     // u16
inline constexpr uint16_t KV_GUN_ENTRY = 0x134C;      // u16
inline constexpr uint16_t KV_GUNS_FIRED = 0x1360;     // u16
// Tables of the program's data by bullet type.
inline constexpr uint16_t KV_ROUNDS_PER_SHOT = 0x134E;  // i16
inline constexpr uint16_t KV_GUN_SOUND = 0x1362;        // i8: sound effect of the gun
// The player's gun variables.
inline constexpr uint16_t KV_JAM_A = 0x4366;          // i16: group A jammed
inline constexpr uint16_t KV_JAM_B = 0x4364;          // i16: group B jammed
inline constexpr uint16_t KV_NO_GROUP = 0x57E3;       // u8: there was no group to select
inline constexpr uint16_t KV_GROUP_DRY = 0x57E4;      // u8: a group ran dry
inline constexpr uint16_t KV_GUNS_EMPTY = 0x42BD;     // u8: both groups empty, ammunition limited
// Realism options and the player's g-load that the guns read.
inline constexpr uint16_t KV_REALISM_JAMS = 0x42CA;   // u8: realism byte 2, gun jams on
inline constexpr uint16_t KV_REALISM_AMMO = 0x42CD;   // u8: realism byte 5, limited ammunition
inline constexpr uint16_t KV_PLAYER_G = 0x579B;       // i16
inline constexpr int16_t JAM_G_BELOW = -1088;
// The message shown when a jammed group is fired: message 5 of group 1.
inline constexpr int16_t JAM_MSG_GROUP = 1;
inline constexpr int16_t JAM_MSG_INDEX = 5;

// Shot descriptor (6 bytes), passed by the caller of gun_fire.
inline constexpr uint16_t SHOT_OWNER = 0;      // i16: the firing object
inline constexpr uint16_t SHOT_EVICT = 2;      // i16: eviction priority ORed into the bullet
inline constexpr uint16_t SHOT_TEST = 4;       // i16: nonzero, the bullet tests planes and ships
inline constexpr uint16_t SHOT_SIZE = 6;
static_assert(SHOT_TEST + 2 == SHOT_SIZE);
inline constexpr int16_t SHOT_EVICT_PLAYER = 15;
inline constexpr int16_t SHOT_EVICT_AI = 1;

// gun_fire selectors: the player's trigger, groups A, B, both, and 4 + k
// station k alone.
inline constexpr int16_t FIRE_TRIGGER = 0;
inline constexpr int16_t FIRE_A = 1;
inline constexpr int16_t FIRE_B = 2;
inline constexpr int16_t FIRE_BOTH = 3;
inline constexpr int16_t FIRE_STATION0 = 4;

// DGROUP 1360h back to 0 (mission start).
void bullets_reset();
// Muzzle speed and refire interval of a gun record's bullet type; the low
// word of a bullet type's range.
int16_t gun_type_speed(uint16_t record);
int16_t gun_type_refire(uint16_t record);
int16_t gun_type_range(uint16_t type);
// Plays the gun sound of a bullet type at the object.
void gun_sound(uint16_t object, uint16_t type);
// 1 when the entry has rounds and its refire interval has passed.
int16_t gun_ready(uint16_t record, uint16_t state);
// Fires the guns of plane named by selector along the angles3 at angles;
// nonzero when a bullet was spawned.
uint8_t gun_fire(int16_t selector, uint16_t plane, uint16_t angles, uint16_t descriptor);
// One gun group of gun_fire (group 0 A, 1 B) at the current record and
// entry: -1 jammed, else 0. The spawn result is ORed into result (kept
// over the groups of one call) and the bullet type tried goes to sound.
int16_t gun_group(uint16_t plane, uint16_t angles, uint16_t descriptor, uint16_t flags, int16_t group,
                  uint8_t& result, int16_t& sound);
// Fires the current record and entry (134Ah, 134Ch) from side (0 or 1 of a
// pair, -1 for the given offsets): 1 when a bullet was placed.
int16_t bullet_spawn(int16_t side, int16_t pitch_offset, int16_t heading_offset, uint16_t position,
                     uint16_t angles, uint16_t descriptor);

// Stations: guns is the near pointer of an object's gun fields (list
// pointer, then state pointer).
// The player's command to select the next gun group.
void station_cycle(uint16_t guns);
int16_t kv_station_count(uint16_t guns);
int16_t station_loaded_count(uint16_t guns);
int16_t station_first(uint16_t guns);
// Destroys the station nearest the near svec point (plane axes), the
// first one for point 0.
void station_drop(uint16_t guns, uint16_t point);

// The sound requests of the guns, the sound-effects manager's by default;
// a test may record them instead.
struct GunSound {
  int16_t (*play)(int16_t type, uint16_t position, uint16_t velocity, int16_t own);
  int16_t (*play_rsv)(int16_t type, uint16_t position, uint16_t velocity, int16_t own);
};
extern GunSound gun_sound_calls;
void gun_sound_reset();
