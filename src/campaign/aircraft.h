// Aircraft types and the aircraft pick lists of each side.
#pragma once

#include <cstdint>

#include "core/mem.h"

inline constexpr far_ptr LM_MOD_AIRCRAFT = make_far(0x4E9F, 0x0000);

// `ac_type_rec`, 24-byte raw records with texts. (ACT_: the flight
// program's aircraft record has AC_ names of its own.)
inline constexpr uint16_t ACT_NAME = 0;       // u16 text offset; the plural is the next string
inline constexpr uint16_t ACT_SERVICES = 2;   // u16 mask of service bits
inline constexpr uint16_t ACT_CLASS = 4;      // u8 (a signed index)
inline constexpr uint16_t ACT_SELFID = 5;     // u8
inline constexpr uint16_t ACT_DATE = 6;       // day_split
inline constexpr uint16_t ACT_ALT_BAND = 9;   // u8 0-4
inline constexpr uint16_t ACT_MULTISEAT = 10; // u8
inline constexpr uint16_t ACT_B0B = 11;       // u8
inline constexpr uint16_t ACT_RANGE = 12;     // s32
inline constexpr uint16_t ACT_RANGE_EXT = 16; // s32
inline constexpr uint16_t ACT_CRUISE_ALT = 20; // s32, altitude / 4
inline constexpr uint16_t ACT_REC_BYTES = 24;
static_assert(ACT_CRUISE_ALT + 4 == ACT_REC_BYTES, "ac_type_rec");
inline constexpr uint16_t ACT_ID_BLOCK = 15;
inline constexpr uint16_t LM_AIR_BASE = 0x1E23, LM_AIR_EXT = 0x1E27;
inline constexpr uint16_t LM_AIR_LOADED = 0x1E1E;  // u8
inline constexpr uint16_t LM_AIR_COUNT = 0x5EC8;   // u16
inline constexpr uint16_t LM_AIR_HANDLE = 0x5ECA;  // u16
inline constexpr uint16_t LM_AIR_SERVICE_BITS = 0x1E08;  // u16 per service
inline constexpr uint16_t LM_CLASS_BITS = 0x1E1F;    // u8 per aircraft class
inline constexpr int16_t AIR_SERVICES = 11;          // services 0-10
// A filtered pick list counts ids in a signed byte: a larger table is
// refused when it is opened.
inline constexpr int16_t AIR_MAX_IDS = 128;

// `acl_slot`, 323 bytes, one per side.
inline constexpr uint16_t ACL_SERVICE = 0;  // i16
inline constexpr uint16_t ACL_MASK = 2;     // u8
inline constexpr uint16_t ACL_IDS = 3;      // 159 x u16
inline constexpr uint16_t ACL_COUNT = 321;  // u16
inline constexpr uint16_t ACL_SLOT_BYTES = 323;
inline constexpr int ACL_MAX_IDS = 159;
static_assert(ACL_IDS + 2 * ACL_MAX_IDS == ACL_COUNT && ACL_COUNT + 2 == ACL_SLOT_BYTES, "acl_slot");
inline constexpr uint16_t LM_ACL_SLOTS = 0x5AFC;
inline constexpr uint16_t LM_ACL_CURRENT = 0x5EC5;   // s8
inline constexpr uint16_t LM_ACL_DROPTANK = 0x5EC6;  // u8
inline constexpr uint16_t LM_ACL_PLURAL = 0x5EC7;    // u8
static_assert(LM_ACL_SLOTS + 3 * ACL_SLOT_BYTES == LM_ACL_CURRENT, "the three slots end at the pick-list state");
// Filter mask bits of acl_build (the rest are class bits).
inline constexpr uint8_t ACL_OWN_SERVICE = 1, ACL_ANY_SERVICE = 2;

// The stop for a table with more ids than the pick lists can count.
inline constexpr char AIR_MSG_TOO_MANY[] = "it brings the aircraft types to %d ids (at most %d)";

void air_open();
void air_close();
int16_t ac_exists(int16_t id);
int16_t ac_count();
far_ptr ac_name(int16_t id);
far_ptr ac_plural(int16_t id);
int16_t ac_has_service(int16_t id, int16_t service);
uint8_t ac_side(int16_t id);
uint8_t ac_class(int16_t id);
uint8_t ac_selfid(int16_t id);
uint8_t ac_alt_band(int16_t id);
uint8_t ac_multiseat(int16_t id);
uint8_t ac_b0b(int16_t id);
uint16_t ac_date(int16_t id);
int32_t ac_range(int16_t id);
int32_t ac_range_ext(int16_t id);
// World units in a mile: the unit of the aircraft ranges.
inline constexpr int32_t AC_RANGE_UNIT = 21128;
int32_t ac_cruise_alt(int16_t id);

void acl_build(int8_t service, uint8_t mask, int16_t slot, uint8_t droptank);
void acl_select(int16_t slot, uint8_t plural);
int16_t acl_count();
int16_t acl_id(int16_t n);
far_ptr acl_name(int16_t n);
