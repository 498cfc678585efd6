// The campaigns of each data module (services, dates, squadrons, names)
// and their introduction and end texts; also the file of the static
// initialiser that registers the campaign, mission-information and
// world-generation list callbacks.
#pragma once

#include <cstdint>

#include "core/mem.h"

inline constexpr far_ptr LM_MOD_CAMPAIGNS = make_far(0x4EA3, 0x0000);  // module text of the reports

// `campaign_rec`, the element of the campaign list.
inline constexpr uint16_t CR_NAME = 0;     // u16 offset in the module's text
inline constexpr uint16_t CR_B02 = 2;      // u8
inline constexpr uint16_t CR_SERVICES = 3; // u16 service mask
inline constexpr uint16_t CR_START = 5;    // day_split, unconverted
inline constexpr uint16_t CR_END = 8;      // day_split, unconverted
inline constexpr uint16_t CR_SQUADS = 11;  // near: {u16 n, u16 ids[n]}
inline constexpr uint16_t CAMPAIGN_REC_BYTES = 13;
static_assert(CR_SQUADS + 2 == CAMPAIGN_REC_BYTES, "campaign_rec");

// The service bits of the campaigns' service masks (u16 per service).
inline constexpr uint16_t LM_SERVICE_BITS = 0x1F26;

// The campaign table and its text table.
inline constexpr uint16_t LM_CAMPAIGN_BASE = 0x1F3F;
inline constexpr uint16_t LM_CAMPAIGN_EXT = 0x1F43;
inline constexpr uint16_t CAMPAIGN_ID_BLOCK = 10;
inline constexpr uint16_t LM_CMPTEXT_BASE = 0x1F47;
inline constexpr uint16_t LM_CMPTEXT_EXT = 0x1F4F;
inline constexpr uint16_t CMPTEXT_REC_BYTES = 4;
inline constexpr uint16_t CMPTEXT_ID_BLOCK = 10;

// Campaign state.
inline constexpr uint16_t LM_CAMPAIGN_LOADED = 0x1F3C;   // u8
inline constexpr uint16_t LM_CMPTEXT_HANDLE = 0x1F3D;    // u16, 0 = closed
inline constexpr uint16_t LM_CAMPAIGN_COUNTS = 0x5EDE;   // 9 x u16
inline constexpr uint16_t LM_CAMPAIGN_ELEMS = 0x5EF0;    // far: first element of the selected module
inline constexpr uint16_t LM_CAMPAIGN_LIST = 0x5EF4;     // dated_list header
inline constexpr uint16_t LM_CAMPAIGN_ALL = 0x5EFE;      // u8 all modules selected
inline constexpr uint16_t LM_CAMPAIGN_HANDLE = 0x5EFF;   // u16
inline constexpr uint16_t LM_CAMPAIGN_FIRST = 0x5F01;    // u16
inline constexpr uint16_t LM_CAMPAIGN_SEL_COUNT = 0x5F03;  // u16
inline constexpr uint16_t LM_CAMPAIGN_ID_COUNT = 0x5F05;   // u16

// The list callbacks (file-relative far addresses).
inline constexpr uint32_t FA_CAMPAIGN_READ_CB = 0x287B0009;
inline constexpr uint32_t FA_CAMPAIGN_FREE_CB = 0x287B00E1;
inline constexpr uint32_t FA_MISSINF_READ_CB = 0x28E4000B;
inline constexpr uint32_t FA_MISSINF_FREE_CB = 0x28E400C6;
inline constexpr uint32_t FA_WLDFGEN_READ_CB = 0x29680006;
inline constexpr uint32_t FA_WLDFGEN_FREE_CB = 0x29680049;

// Registers the six callbacks; returns their number.
int campaign_codeptrs();

void campaign_read_cb(far_ptr elem);
void campaign_free_cb(far_ptr elem);

void campaign_load(int16_t module);
uint8_t campaign_loaded();
int16_t campaign_count();
int16_t campaign_first();
int16_t campaign_exists(int16_t id);
far_ptr campaign_name(int16_t id);
uint8_t campaign_b02(int16_t id);
int16_t campaign_has_service(int16_t id, int16_t service);
uint16_t campaign_start(int16_t id);
uint16_t campaign_end(int16_t id);
int16_t campaign_has_squad(int16_t id, int16_t squadron);
int16_t campaign_available_after(uint16_t day, int16_t service);
void campaign_close();

void cmptext_open();
far_ptr cmptext_intro(int16_t id);
far_ptr cmptext_end(int16_t id);
void cmptext_close();
