// Per-type data of the flight program: the type slots of a mission, the
// aircraft records (each with its flight model) and ship records of the
// used types, and the whole-file loader into far memory. Gun lists, damage
// models and hit-box lists of the same types share one slot numbering:
// aircraft slots first, then ship slot + number of aircraft slots. Records
// are near offsets in the flight program's data segment. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "core/mem.h"
#include "sim/object_rec.h"

// ---- Data-segment places of the flight program -----------------------------
// (KV_AIRCRAFT_SLOTS, KV_AIRCRAFT_SLOT, KV_SHIP_SLOT, KV_AIRCRAFT_RECS: object_rec.h)
inline constexpr uint16_t KV_SHIP_SLOTS = 0x54B8;      // i16: number of ship slots
inline constexpr uint16_t KV_SHIP_RECS = 0x55D0;       // u16: ship_type_rec pointers by slot (arena)
inline constexpr uint16_t KV_AIRCRAFT_NAMES = 0x55D6;  // u16: near index of 159 far names
inline constexpr uint16_t KV_SHIP_NAMES = 0x55D4;      // u16: near index of 115 far names
inline constexpr uint16_t AIRCRAFT_TYPES = 159;
inline constexpr uint16_t SHIP_TYPES = 115;
inline constexpr uint8_t NO_SLOT = 255;
// Kind texts of the image.
inline constexpr uint16_t KV_KIND_DATA = 0x05BC;    // records, ship records, the formation file
inline constexpr uint16_t KV_KIND_FMD = 0x05FE;     // flight models
inline constexpr uint16_t KV_KIND_GUNS = 0x05E0;    // gun lists
inline constexpr uint16_t KV_KIND_DAMAGE = 0x05E7;  // damage models
inline constexpr uint16_t KV_KIND_HITBOX = 0x05D8;  // hit-box lists
// The altitude of the cruise speed kept at +115.
inline constexpr int32_t CRUISE_ALT = 10000;
inline constexpr int32_t CRUISE_PERCENT_1024 = 700;  // 70 % in 1/1024

// ---- aircraft_rec (131 bytes, <name>.DAT) -----------------------------------
inline constexpr uint16_t AC_MASS_UNIT = 0;        // u16
inline constexpr uint16_t AC_BIT_MASK = 4;         // i32
inline constexpr uint16_t AC_MASK_BITS = 8;        // u8: set at load: significant bits of +4, plus 1
inline constexpr uint16_t AC_FMD = 36;             // u16: set at load: near copy of the fmd_rec
inline constexpr uint16_t AC_CLASS = 56;           // u8
inline constexpr uint16_t AC_GUNS_JAM = 57;        // u8
inline constexpr uint16_t AC_DIVE_PITCH = 58;      // i16
inline constexpr uint16_t AC_CLIMB_MODE1 = 60;     // u8
inline constexpr uint16_t AC_CLIMB_MODE2 = 61;     // u8
inline constexpr uint16_t AC_CLIMB_PITCH = 87;     // i16
inline constexpr uint16_t AC_ENERGY = 89;          // u8
inline constexpr uint16_t AC_LOAD_SHIFT = 90;      // u8: store load scaled by 2^(10 - this)
inline constexpr uint16_t AC_BLIND_ZONE1 = 91;     // 4 x i16
inline constexpr uint16_t AC_BLIND_ZONE2 = 99;     // 4 x i16
inline constexpr uint16_t AC_CLIMB_PITCH2 = 107;   // i16
inline constexpr uint16_t AC_STORE_MOUNT = 109;    // svec
inline constexpr uint16_t AC_CRUISE_STEP = 115;    // i16: set at load
inline constexpr uint16_t AC_SOUND_CLASS = 117;    // u8
inline constexpr uint16_t AC_PARKED_VARIANT = 118; // u8
inline constexpr uint16_t AC_TANK_MASS = 127;      // i16
inline constexpr uint16_t AIRCRAFT_REC_SIZE = 131;
static_assert(AC_TANK_MASS + 2 + 2 == AIRCRAFT_REC_SIZE);  // +129, +130 not read
static_assert(AC_GUNS_JAM == AIRCRAFT_GUNS_JAM);
inline constexpr uint8_t AC_LOAD_SHIFT_MAX = 10;
inline constexpr uint8_t SOUND_CLASS_DRIVER = 5;   // becomes SOUND_CLASS_QUIET without a driver
inline constexpr uint8_t SOUND_CLASS_QUIET = 2;

// ---- ship_type_rec (154 bytes) ---------------------------------------------
inline constexpr uint16_t SHIP_SPOTS = 0;          // 3 x i16 per deck parking spot
inline constexpr uint16_t SHIP_SPOT_BYTES = 6;
inline constexpr uint16_t SHIP_TYPE_REC_SIZE = 154;

// Numbers the used types (nonzero words of the near arrays of 159 and 115
// words) in type order; every other slot byte 255.
void model_slots_assign(uint16_t aircraft_used, uint16_t ship_used);
// Loads record, flight model, gun list, damage model and hit-box list of
// every used type. A missing or short file, or a record refused by its
// checks, stops the game.
void aircraft_load_all(uint16_t aircraft_used);
void ship_load_all(uint16_t ship_used);
// Frees the near blocks of every loaded type (the tables are arena).
void aircraft_free_all();
void ship_free_all();
// Opens the file at the near name, reads it whole into a new far block and
// returns the block; a missing file stops the game.
far_ptr file_load_far(uint16_t name);

// What the type loaders refuse in a loaded aircraft record: a load shift
// above 10 (a shift by 10 - it would be negative). nullptr when good.
const char* aircraft_rec_fault(const std::vector<uint8_t>& rec);
// Number of significant bits of v (0 for 0).
uint8_t bit_count32(uint32_t v);
