// The near-object grid, proximity tests and the world bounds: with each
// rebuild of the plane grid the ground objects standing near some plane
// are listed (macro groups
// expanded into damageable parts, anti-aircraft sites listed for the flak
// guns), near misses and mid-air collisions are found, and the computer
// pilots get their proximity flags.
#pragma once

#include <cstdint>

// ---- Variables of the flight program's data segment -------------------------
inline constexpr uint16_t KV_NEAR_LIST = 0x18B0;        // u16: arena block of NEAR_MAX far pointers
inline constexpr uint16_t KV_PART_TABLE = 0x18B2;       // far: NEAR_MAX expanded parts
inline constexpr uint16_t KV_AA_TABLE = 0x18B6;         // far: AA_MAX AA sites
inline constexpr uint16_t KV_NEAR_COUNT = 0x18BA;       // i16: entries in the near list
inline constexpr uint16_t KV_AA_COUNT = 0x18BC;         // i16
inline constexpr uint16_t KV_PART_COUNT = 0x18BE;       // i16
inline constexpr uint16_t KV_GRID_REBUILT = 0x18C0;     // u16: cleared at each rebuild
inline constexpr uint16_t KV_GRID_MARK_MASKS = 0x18C2;  // 8 bytes (image data), by m AND 7
inline constexpr uint16_t KV_GRID_TEST_MASKS = 0x0C7A;  // 8 bytes (image data), by m AND 7
inline constexpr uint16_t KV_GRID_DUE = 0x5828;         // u32: simulation time of the next rebuild
inline constexpr uint16_t KV_GRID_CENTRE = 0x582C;      // lvec: the player at the last rebuild
inline constexpr uint16_t KV_NEAR_PLAIN = 0x5838;       // i16: plain world objects in the near list
inline constexpr uint16_t KV_PLANE_GRID = 0x583A;       // 64 rows of 8 bytes
inline constexpr uint16_t KV_MIDAIR_GRACE = 0x1382;     // i16: mid-air collisions of the player off while nonzero
inline constexpr uint16_t KV_REALISM_MIDAIR = 0x42D0;   // u8: the mid-air collision switch
inline constexpr uint16_t KV_PILOT_INJURED = 0x0FEB;    // u8
static_assert(KV_PART_TABLE + 4 == KV_AA_TABLE && KV_AA_TABLE + 4 == KV_NEAR_COUNT);
static_assert(KV_GRID_DUE + 4 == KV_GRID_CENTRE && KV_GRID_CENTRE + 12 == KV_NEAR_PLAIN);
static_assert(KV_NEAR_PLAIN + 2 == KV_PLANE_GRID);

inline constexpr uint16_t GRID_ROWS = 64;
inline constexpr uint16_t GRID_ROW_BYTES = 8;
inline constexpr uint16_t GRID_BYTES = GRID_ROWS * GRID_ROW_BYTES;
inline constexpr uint16_t GRID_EMPTY_MARK = 0x0180;  // ORed as a word when the mark byte is 0

inline constexpr uint16_t NEAR_MAX = 200;
inline constexpr uint16_t AA_MAX = 30;
inline constexpr uint16_t NEAR_LIST_BYTES = NEAR_MAX * 4;

// ---- Expanded part (28 bytes) ----------------------------------------------
inline constexpr uint16_t XPART_ITEM = 0;       // 22 bytes: the macro item as expanded
inline constexpr uint16_t XPART_CLASS = 0;      // u16
inline constexpr uint16_t XPART_SHAPE = 2;      // i16, bit 15 set: damageable
inline constexpr uint16_t XPART_POS = 4;        // lvec
inline constexpr uint16_t XPART_ANGLES = 16;    // angles3
inline constexpr uint16_t XPART_GROUP = 22;     // far: the group object
inline constexpr uint16_t XPART_INDEX = 26;     // i16: the item's index in its group
inline constexpr uint16_t XPART_SIZE = 28;
inline constexpr uint16_t XPART_ITEM_SIZE = 22;  // a macro item
static_assert(XPART_GROUP == XPART_ITEM_SIZE && XPART_INDEX + 2 == XPART_SIZE);
inline constexpr uint16_t XPART_DAMAGEABLE = 0x8000;
inline constexpr uint16_t XPART_TABLE_BYTES = NEAR_MAX * XPART_SIZE;
static_assert(XPART_TABLE_BYTES == 5600);

// ---- AA site (38 bytes) ----------------------------------------------------
inline constexpr uint16_t AA_PART = 0;         // far: its expanded part
inline constexpr uint16_t AA_KIND3 = 4;        // i16 = 3
inline constexpr uint16_t AA_GUN_STATE = 6;    // 30 bytes, zero (the flak guns')
inline constexpr uint16_t AA_CLASS10 = 36;     // u8: 1 when the group's class AND 1Fh is 10h
inline constexpr uint16_t AA_SHAPE_KIND = 37;  // u8: objtype_aa of the item's shape
inline constexpr uint16_t AA_SIZE = 38;
static_assert(AA_GUN_STATE + 30 == AA_CLASS10 && AA_SHAPE_KIND + 1 == AA_SIZE);
inline constexpr uint16_t AA_TABLE_BYTES = AA_MAX * AA_SIZE;
static_assert(AA_TABLE_BYTES == 1140);

// ---- Rules -------------------------------------------------------------------
inline constexpr uint32_t GRID_PERIOD = 6400;        // simulation time units between rebuilds
inline constexpr uint32_t GRID_MOVE = 2999;          // ldist2 from the centre kept without rebuild
inline constexpr int32_t GRID_PLANE_CEILING = 20000; // planes above mark nothing
inline constexpr uint32_t NEAR_GROUP_REACH = 31500;  // added to a group's macro distance
inline constexpr uint32_t NEAR_OBJECT_REACH = 10500; // added to a shape's radius
inline constexpr uint32_t XPART_PLANE_REACH = 10499;  // a plane this close keeps a part
inline constexpr uint32_t XPART_PLAYER_REACH = 31500; // the player this close keeps a part
inline constexpr uint32_t PROX_RANGE = 1000;         // ldist3 of the player's near misses
inline constexpr uint32_t MIDAIR_RANGE = 200;
inline constexpr int16_t MIDAIR_DAMAGE = 8000;
inline constexpr uint32_t PAIR_RANGE = 599;
inline constexpr uint8_t PROX_AI_CLASS_ALONE = 3;    // keeps to its own class
inline constexpr int32_t PROX_LOW_ALT = 200;
inline constexpr int32_t PROX_HIGH_ALT = 500;
inline constexpr uint8_t PROX_RIGHT = 0x10;
inline constexpr uint8_t PROX_LEFT = 0x20;
inline constexpr uint8_t PROX_HIGHER = 0x40;
inline constexpr uint8_t PROX_NOT_HIGHER = 0x80;

// Objects higher than this are not kept inside the world.
inline constexpr int32_t WORLD_CLAMP_ALT = 100000000;
// x and y of a clamped object stay within -WORLD_EDGE..WORLD_EDGE.
inline constexpr int32_t WORLD_EDGE = 12676800;

// Mission start: the AA-site and expanded-part tables as far blocks, the
// near list in the mission arena; counts, due time and centre cleared.
void near_lists_alloc();
// Mission end: frees the two far blocks (the arena block goes with the arena).
void near_lists_free();
// Rebuilds the plane grid when due or when the player moved; 1 when rebuilt.
int16_t near_grid_update();
// Lists the ground objects near some plane. The simulation step calls it
// only when near_grid_update has rebuilt the grid, so the list lasts as
// long as the grid (at most 6400 time units, or until the player moves
// 3000), not one step.
void near_objects_build();
// Near misses and mid-air collisions of the player, proximity flags of
// planes close to each other.
void proximity_update();
// Sets a's proximity flags about b.
void proximity_flags(uint16_t a, uint16_t b);
void midair_grace_reset();
void midair_grace_tick();
// Raises the grace timer to v.
void midair_grace_set(int16_t v);
void proximity_nop();

// The collision sound of this module, the sound-effects manager's by
// default; a test may record it instead.
inline constexpr int16_t FX_MIDAIR = 1;
struct ProxSound {
  int16_t (*play)(int16_t type, uint16_t position, uint16_t velocity, int16_t own);
};
extern ProxSound prox_sound;
void prox_sound_reset();

// Unless the object's altitude exceeds WORLD_CLAMP_ALT, clamps its x and
// y to the world.
void clamp_world(uint16_t obj);
