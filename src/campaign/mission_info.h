// The mission information of each area: dated percentage weights, keyed by
// service, that steer what the mission generator builds.
#pragma once

#include <cstdint>

#include "core/mem.h"

inline constexpr far_ptr LM_MOD_MISSINF = make_far(0x4EA4, 0x0000);  // module text of the reports

// `missinf_rec`: the area byte and five dated lists.
inline constexpr uint16_t MI_AREA = 0;          // u8
inline constexpr uint16_t MI_TARGET_KINDS = 1;  // elements of 7: u16 day, u16 weights[2], u8 key
inline constexpr uint16_t MI_SHIP_ROLES = 11;   // elements of 11: u16 day, u16 weights[4], u8 key
inline constexpr uint16_t MI_LAND_ROLES = 21;   // elements of 11
inline constexpr uint16_t MI_ENEMY_SERVICES = 31;  // elements of 25: u16 day, u16 weights[11], u8 key
inline constexpr uint16_t MI_GROUND = 41;       // elements of 6: u16 day, u8 weights[4]
inline constexpr uint16_t MISSINF_REC_BYTES = 51;
static_assert(MI_GROUND + 10 == MISSINF_REC_BYTES, "missinf_rec");
inline constexpr uint16_t MI_TARGET_KIND_BYTES = 7, MI_ROLE_BYTES = 11, MI_ENEMY_BYTES = 25, MI_GROUND_BYTES = 6;

inline constexpr uint16_t LM_MISSINF_BASE = 0x1F55;
inline constexpr uint16_t LM_MISSINF_EXT = 0x1F5D;
inline constexpr uint16_t LM_MISSINF_LOADED = 0x1F54;  // u8
inline constexpr uint16_t LM_MISSINF_END_DAY = 0x5F12;  // u16
inline constexpr uint16_t LM_MISSINF_HANDLE = 0x5F14;   // u16
inline constexpr uint16_t LM_MISSINF_LIST = 0x5F08;     // dated_list header
// missinf_find takes the count as a signed byte: a larger table is refused.
inline constexpr int16_t MISSINF_MAX_RECORDS = 127;

void missinf_read_cb(far_ptr elem);
void missinf_free_cb(far_ptr elem);

void missinf_open();
void missinf_close();
int16_t missinf_count();
int16_t missinf_find(uint8_t area);
uint8_t missinf_area(int16_t id);
int16_t mi_target_kind(int16_t id, uint8_t key, uint16_t day);
int16_t mi_role_ships(int16_t id, uint8_t key, uint16_t day);
int16_t mi_role_land(int16_t id, uint8_t key, uint16_t day);
int16_t mi_enemy_service(int16_t id, uint8_t key, uint16_t day);
void mi_ground_weights(int16_t id, uint16_t day, uint16_t out);
