// Gun lists and gun state of the flight program: the gun list of every
// aircraft and ship type (a count, a flags word and 20-byte aircraft or
// 10-byte ship records, in the mission arena), the gun state that plane
// and ship creation attach to each object, and the player's gun-selection
// texts. Firing comes with the ordnance. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "core/mem.h"

inline constexpr uint16_t KV_GUNLISTS = 0x030C;       // u16: arena table of lists by type slot
// Gun-selection texts: the type name set by the mission scan, the kind
// and open mode texts, and the far pointers of the three texts.
inline constexpr uint16_t KV_PLAYER_TYPE_NAME = 0x3FF0;
inline constexpr uint16_t KV_KIND_GUN_TEXTS = 0x030E;
inline constexpr uint16_t KV_GUN_TEXTS_MODE = 0x0312;
inline constexpr uint16_t KV_GUN_TEXT_A = 0x1546;     // far: also the block
inline constexpr uint16_t KV_GUN_TEXT_B = 0x154A;     // far
inline constexpr uint16_t KV_GUN_TEXT_BOTH = 0x154E;  // far
// The player's cockpit: rounds of groups A and B, the lamp byte.
inline constexpr uint16_t KV_ROUNDS_A = 0x3FE2;       // i16
inline constexpr uint16_t KV_ROUNDS_B = 0x3FE4;       // i16
inline constexpr uint16_t KV_GUN_LAMPS = 0x3FEE;      // u8
inline constexpr uint8_t LAMP_A = 0x20;
inline constexpr uint8_t LAMP_B = 0x40;

// ---- The list: u16 count, u16 flags, records ---------------------------------
inline constexpr uint16_t GUNS_COUNT = 0;
inline constexpr uint16_t GUNS_FLAGS = 2;
inline constexpr uint16_t GUNS_RECORDS = 4;
inline constexpr uint16_t GUNS_STATIONS_MASK = 0x00FF;
inline constexpr uint16_t GUNS_B_SINGLE = 0x0100;
inline constexpr uint16_t GUNS_B_PAIR = 0x0400;
inline constexpr uint16_t GUNS_A_SINGLE = 0x0800;
inline constexpr uint16_t GUNS_A_PAIR = 0x2000;
inline constexpr uint16_t GUNS_A_SELECTED = 0x4000;
inline constexpr uint16_t GUNS_B_SELECTED = 0x8000;
// Aircraft record (20 bytes).
inline constexpr uint16_t GUN_BULLET = 0;         // u16
inline constexpr uint16_t GUN_DAMAGE_MUL = 2;     // i16
inline constexpr uint16_t GUN_ROUNDS = 4;         // u16
inline constexpr uint16_t GUN_MUZZLE = 6;         // svec
inline constexpr uint16_t GUN_BORE_PITCH = 12;    // i16
inline constexpr uint16_t GUN_BORE_HEADING = 14;  // i16
inline constexpr uint16_t GUN_ARC_PITCH = 16;     // i16
inline constexpr uint16_t GUN_ARC_HEADING = 18;   // i16
inline constexpr uint16_t GUN_REC_SIZE = 20;
static_assert(GUN_ARC_HEADING + 2 == GUN_REC_SIZE);
// Ship record (10 bytes).
inline constexpr uint16_t SGUN_KIND = 0;          // u8
inline constexpr uint16_t SGUN_TYPE = 2;          // u16
inline constexpr uint16_t SGUN_POS = 4;           // svec
inline constexpr uint16_t SGUN_REC_SIZE = 10;
static_assert(SGUN_POS + 6 == SGUN_REC_SIZE);
inline constexpr uint16_t SGUN_TYPE_MAX = 5;      // flak entries hold 5 slots
// Plane gun state entry (12 bytes).
inline constexpr uint16_t GST_ROUNDS = 0;         // i16, -1 a destroyed station
inline constexpr uint16_t GST_LAST_SHOT = 2;      // u32
inline constexpr uint16_t GST_AIM_PITCH = 6;      // i16
inline constexpr uint16_t GST_AIM_HEADING = 8;    // i16
inline constexpr uint16_t GST_SIDE = 10;          // u16
inline constexpr uint16_t GST_SIZE = 12;
static_assert(GST_SIDE + 2 == GST_SIZE);
inline constexpr uint16_t GST_SIDE_SINGLE = 0xC000;
inline constexpr uint16_t GST_SIDE_PAIR = 0x8000;
// Ship gun entry (38 bytes; the rest belongs to the anti-aircraft fire).
inline constexpr uint16_t SGST_SHIP = 0;          // far pointer of the ship
inline constexpr uint16_t SGST_TYPE = 4;          // u16
inline constexpr uint16_t SGST_SIDE = 36;         // u8
inline constexpr uint16_t SGST_KIND = 37;         // u8
inline constexpr uint16_t SGST_SIZE = 38;
static_assert(SGST_KIND + 1 == SGST_SIZE);
// The assertion reports of the module.
inline constexpr uint32_t GUNS_MODULE = 0x3A61'0000;  // file-relative far address of the module name
inline constexpr uint16_t GUNS_LINE_LIST_OPEN = 105;
inline constexpr uint16_t GUNS_LINE_TEXTS_OPEN = 175;

// The slot table of count lists, from the arena.
void gunlists_alloc(uint16_t count);
// Loads the gun list at the near path name into the arena and enters it
// in slot; returns it. A missing file ends the game with the module's
// report; a list refused by its checks stops it.
uint16_t gunlist_load(int16_t slot, uint16_t name, int16_t is_ship);
// A zeroed gun state for obj from the arena, list and state pointers
// written through list_out and state_out, filled as the object's kind
// asks; the player's plane also gets its gun-selection texts and cockpit
// counters. Returns the state.
uint16_t gunlist_attach(int16_t slot, uint16_t list_out, uint16_t state_out, uint16_t obj);
// pair: near {list, state}. Selection bits, side words and rounds << shift.
void gun_state_init(uint16_t pair, int16_t shift);
// Frees the gun-selection texts' block and zeroes the three pointers.
void gunlist_loadout_free();

// What the loader refuses in a gun list file of these bytes (aircraft or
// ship flavour) with bullet_count bullet types and room bytes left in the
// arena; nullptr when good.
const char* gunlist_fault(const std::vector<uint8_t>& file, bool ship, uint16_t bullet_count, uint32_t room);
// Where the three gun-selection texts of a file of these bytes begin
// (offsets 0, after the first NUL searched from byte 1, after the next NUL
// searched from the second text's second byte); false when a NUL is
// missing inside the file (the third text must end inside it too).
bool gun_texts_split(const std::vector<uint8_t>& file, uint32_t out[3]);
