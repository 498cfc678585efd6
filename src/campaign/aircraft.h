// Aircraft types and the aircraft pick lists of each side.
#pragma once

#include <cstdint>

#include "core/mem.h"

inline constexpr far_ptr LM_MOD_AIRCRAFT = make_far(0x4E9F, 0x0000);

// `ac_type_rec`, 24-byte raw records with texts.
inline constexpr uint16_t AC_NAME = 0, AC_SERVICES = 2, AC_CLASS = 4, AC_SELFID = 5, AC_DATE = 6, AC_ALT_BAND = 9,
                          AC_MULTISEAT = 10, AC_B0B = 11, AC_RANGE = 12, AC_RANGE_EXT = 16, AC_CRUISE_ALT = 20,
                          AC_TYPE_REC_BYTES = 24;
inline constexpr uint16_t LM_AIR_BASE = 0x1E23, LM_AIR_EXT = 0x1E27;
inline constexpr uint16_t LM_AIR_LOADED = 0x1E1E;  // u8
inline constexpr uint16_t LM_AIR_COUNT = 0x5EC8;   // u16
inline constexpr uint16_t LM_AIR_HANDLE = 0x5ECA;  // u16
inline constexpr uint16_t LM_AIR_SERVICE_BITS = 0x1E08;  // u16 per service
inline constexpr uint16_t LM_CLASS_BITS = 0x1E1F;    // u8 per aircraft class

// `acl_slot`, 323 bytes, one per side.
inline constexpr uint16_t ACL_SERVICE = 0, ACL_MASK = 2, ACL_IDS = 3, ACL_COUNT = 321, ACL_SLOT_BYTES = 323;
inline constexpr int ACL_MAX_IDS = 159;
inline constexpr uint16_t LM_ACL_SLOTS = 0x5AFC;
inline constexpr uint16_t LM_ACL_CURRENT = 0x5EC5;   // s8
inline constexpr uint16_t LM_ACL_DROPTANK = 0x5EC6;  // u8
inline constexpr uint16_t LM_ACL_PLURAL = 0x5EC7;    // u8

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
int32_t ac_cruise_alt(int16_t id);

void acl_build(int8_t service, uint8_t mask, int16_t slot, uint8_t droptank);
void acl_select(int16_t slot, uint8_t plural);
int16_t acl_count();
int16_t acl_id(int16_t n);
far_ptr acl_name(int16_t n);
