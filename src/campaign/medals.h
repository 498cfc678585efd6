// The medals: name, the services that may be given each medal and its four
// requirements, loaded from one plain file into two near blocks (records
// and names).
#pragma once

#include <cstdint>

#include "core/mem.h"

inline constexpr far_ptr LM_MOD_MEDALS = make_far(0x4EA0, 0x0000);

inline constexpr uint16_t LM_MEDAL_BASE = 0x1E37, LM_MEDAL_EXT = 0x1E3E, LM_MEDAL_MODE = 0x1E42;
inline constexpr uint16_t LM_MEDAL_SERVICE_BITS = 0x1E2C;  // u8 per service
inline constexpr uint16_t LM_MEDAL_TEXT = 0x5ECC;     // near pointer to the names
inline constexpr uint16_t LM_MEDAL_RECORDS = 0x5ECE;  // near pointer to the records
inline constexpr uint16_t LM_MEDAL_COUNT = 0x5ED0;    // i16

// `medal_rec`, 11 bytes.
inline constexpr uint16_t MEDAL_NAME = 0;      // u16: text offset in the file, near pointer once loaded
inline constexpr uint16_t MEDAL_SERVICES = 2;  // u8 mask
inline constexpr uint16_t MEDAL_REQ = 3;       // 4 x u16
inline constexpr uint16_t MEDAL_REQ_WORDS = 4;
inline constexpr uint16_t MEDAL_REC_BYTES = 11;
static_assert(MEDAL_REQ + 2 * MEDAL_REQ_WORDS == MEDAL_REC_BYTES, "medal_rec");
// The wound medals.
inline constexpr int16_t MEDAL_WOUND_A = 0, MEDAL_WOUND_B = 11;

void medals_open();
void medals_close();
uint16_t medal_name(int16_t medal);
uint8_t medal_for_service(int16_t medal, int16_t service);
int16_t medal_is_wound(int16_t medal);
// out: near pointer to four u16.
void medal_req(int16_t medal, uint16_t out);
