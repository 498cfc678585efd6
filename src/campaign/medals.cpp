// Medals (module 4EA0:0000): the medals file read into a near block of
// 11-byte records and a near block of names, and the accessors by medal.
#include "campaign/medals.h"

#include "campaign/named_records.h"
#include "campaign/shell_util.h"
#include "dos/shell_files.h"

namespace {

constexpr uint16_t LINE_MISSING = 73;

// Records lie 11 bytes apart, so medal 11 starts 121 bytes into the block. The number is not
// checked against LM_MEDAL_COUNT.
uint16_t medal_rec(int16_t medal) {
  return static_cast<uint16_t>(ds_rd16(LM_MEDAL_RECORDS) + MEDAL_REC_BYTES * static_cast<uint16_t>(medal));
}

}  // namespace

void medals_open() {
  named_records_read("medals_open", "medal", "medals", make_name(LM_MEDAL_BASE, -1, LM_MEDAL_EXT), LM_MEDAL_MODE, LM_MOD_MEDALS,
                     LINE_MISSING, MEDAL_REC_BYTES, {LM_MEDAL_COUNT, LM_MEDAL_RECORDS, LM_MEDAL_TEXT});
}

// Ends the life of names got from medal_name. The pointers keep their old values, so no record may
// be looked up until medals_open runs again.
void medals_close() {
  xfree(ds_rd16(LM_MEDAL_RECORDS));
  xfree(ds_rd16(LM_MEDAL_TEXT));
}

uint16_t medal_name(int16_t medal) { return ds_rd16(static_cast<uint16_t>(medal_rec(medal) + MEDAL_NAME)); }

uint8_t medal_for_service(int16_t medal, int16_t service) {
  // The service indexes a table of mask bytes; one bit shared with the medal's mask is enough.
  const uint8_t bits = ds_rd8(static_cast<uint16_t>(LM_MEDAL_SERVICE_BITS + static_cast<uint16_t>(service)));
  return (ds_rd8(static_cast<uint16_t>(medal_rec(medal) + MEDAL_SERVICES)) & bits) != 0 ? 1 : 0;
}

int16_t medal_is_wound(int16_t medal) { return medal == MEDAL_WOUND_A || medal == MEDAL_WOUND_B ? 1 : 0; }

void medal_req(int16_t medal, uint16_t out) {
  const uint16_t r = medal_rec(medal);
  // Words at record offsets 3, 5, 7 and 9 go to out + 0, 2, 4 and 6, so out needs 8 bytes.
  for (uint16_t i = 0; i < MEDAL_REQ_WORDS; ++i)
    ds_wr16(static_cast<uint16_t>(out + 2 * i), ds_rd16(static_cast<uint16_t>(r + MEDAL_REQ + 2 * i)));
}
