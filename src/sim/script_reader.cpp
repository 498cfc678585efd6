// The mission script reader.
#include "sim/script_reader.h"

int16_t rd_read(uint16_t buf, uint16_t n) {
  // Signed compare: a negative byte count fails as well, and n is widened so that 0x8000 and up
  // stays positive.
  const auto left = static_cast<int16_t>(ds_rd16(KV_READ_LEFT));
  if (left < static_cast<int32_t>(n)) return 0;
  const far_ptr cur = ds_rd32(KV_READ_CURSOR);
  for (uint16_t i = 0; i < n; ++i)
    ds_wr8(static_cast<uint16_t>(buf + i), fp_rd8(far_seg(cur), static_cast<uint16_t>(far_off(cur) + i)));
  script_advance(n);
  return 1;
}

void script_advance(uint16_t n) {
  const far_ptr cur = ds_rd32(KV_READ_CURSOR);
  ds_wr32(KV_READ_CURSOR, make_far(far_seg(cur), static_cast<uint16_t>(far_off(cur) + n)));
  ds_wr16(KV_READ_LEFT, static_cast<uint16_t>(ds_rd16(KV_READ_LEFT) - n));
}

void script_skip_record() {
  const auto type = static_cast<int16_t>(ds_rd16(KV_SECTION_TYPE));
  if (type == SEC_WAYPOINT) {
    const far_ptr cur = ds_rd32(KV_READ_CURSOR);
    const uint8_t kind = far_rd8(cur);
    script_advance(SCR_WP_HEAD);
    script_advance(kind == 0 ? SCR_WP_POINT : SCR_WP_REF);
    return;
  }
  script_advance(ds_rd16(static_cast<uint16_t>(KV_SECTION_SIZES + 2 * type)));
}

void script_rewind() {
  ds_wr32(KV_READ_CURSOR, ds_rd32(KV_SCRIPT_FIRST));
  ds_wr16(KV_READ_LEFT, ds_rd16(KV_SCRIPT_BYTES));
  // Zero makes the next script_next read a section head first.
  ds_wr16(KV_SECTION_LEFT, 0);
}

int16_t script_next(uint16_t head) {
  if (static_cast<int16_t>(ds_rd16(KV_SECTION_LEFT)) <= 0) {
    if (rd_read(head, 2) == 0) return -1;
    // The count is read into the same two bytes, so the type must be taken out first.
    const uint16_t type = ds_rd16(head);
    if (rd_read(head, 2) == 0) return -1;
    ds_wr16(KV_SECTION_TYPE, type);
    ds_wr16(KV_SECTION_LEFT, ds_rd16(head));
  }
  // Only the record count goes down; the cursor still stands at the record, which the caller has
  // to read or skip whole before the next call, or a later section head is read from the wrong
  // place.
  ds_wr16(KV_SECTION_LEFT, static_cast<uint16_t>(ds_rd16(KV_SECTION_LEFT) - 1));
  return static_cast<int16_t>(ds_rd16(KV_SECTION_TYPE));
}
