// The world-generation table: per area, dated aircraft choices of each
// service group with their weights and the quality byte.
#pragma once

#include <cstdint>

#include "core/mem.h"

inline constexpr far_ptr LM_MOD_WLDFGEN = make_far(0x4EA5, 0x0000);  // module text of the reports

// `wldfgen_rec`: the area byte and a dated list of 23-byte elements.
inline constexpr uint16_t WF_AREA = 0;   // u8
inline constexpr uint16_t WF_LIST = 1;   // dated_list
inline constexpr uint16_t WLDFGEN_REC_BYTES = 11;
static_assert(WF_LIST + 10 == WLDFGEN_REC_BYTES, "wldfgen_rec");
// Its element.
inline constexpr uint16_t WFE_DAY = 0;        // u16
inline constexpr uint16_t WFE_GROUPS = 2;     // bytes 2-19: aircraft ids then weights per group
inline constexpr uint16_t WFE_GROUPS_END = 20;
inline constexpr uint16_t WFE_QUALITY = 20;   // u8
inline constexpr uint16_t WFE_B21 = 21;       // u8
inline constexpr uint16_t WFE_KEY = 22;       // u8
inline constexpr uint16_t WLDFGEN_ELEM_BYTES = 23;
static_assert(WFE_KEY + 1 == WLDFGEN_ELEM_BYTES, "the world-generation element");
// A group's weights go to a 3-word array: larger groups are refused.
inline constexpr int WF_GROUP_MAX = 3;

inline constexpr uint16_t LM_WLDFGEN_BASE = 0x1F6E;
inline constexpr uint16_t LM_WLDFGEN_EXT = 0x1F76;
inline constexpr uint16_t LM_WLDFGEN_LOADED = 0x1F62;  // u8
inline constexpr uint16_t LM_WF_GROUP_STARTS = 0x1F69;  // s8 per group
inline constexpr uint16_t LM_WLDFGEN_LIST = 0x5F16;     // dated_list header
inline constexpr uint16_t LM_WLDFGEN_HANDLE = 0x5F20;   // u16
inline constexpr uint16_t LM_WLDFGEN_END_DAY = 0x5F22;  // u16
inline constexpr uint16_t WLDFGEN_ID_BLOCK = 10;

void wldfgen_read_cb(far_ptr elem);
void wldfgen_free_cb(far_ptr elem);

void wldfgen_open();
void wldfgen_close();
int16_t wf_count();
uint8_t wf_area(int16_t id);
uint8_t wf_quality(int16_t id, uint8_t key, uint16_t day);
uint8_t wf_aircraft(int16_t id, uint8_t key, int16_t group, uint16_t day);
