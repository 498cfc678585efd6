// What the dialog engine's files share: the fields of a far item, the
// engine's words and arrays, the item walk and the callback call. Only the
// engine's own files include this.
#pragma once

#include <cstdint>

#include "core/mem.h"
#include "flight/dialog_item.h"

inline far_ptr dlg_item_of(far_ptr items, int16_t index) {
  return make_far(far_seg(items), static_cast<uint16_t>(far_off(items) + static_cast<uint16_t>(index) * ITEM_SIZE));
}
inline uint16_t dlg_field16(far_ptr item, uint16_t field) {
  return fp_rd16(far_seg(item), static_cast<uint16_t>(far_off(item) + field));
}
inline uint8_t dlg_field8(far_ptr item, uint16_t field) {
  return fp_rd8(far_seg(item), static_cast<uint16_t>(far_off(item) + field));
}
inline int16_t dlg_i16(uint16_t off) { return static_cast<int16_t>(ds_rd16(off)); }
inline void dlg_set_i16(uint16_t off, int16_t v) { ds_wr16(off, static_cast<uint16_t>(v)); }
inline uint16_t dlg_state_at(int16_t i) { return static_cast<uint16_t>(KV_ITEM_STATE + 2 * static_cast<uint16_t>(i)); }
inline uint16_t dlg_ran_at(int16_t i) { return static_cast<uint16_t>(KV_ITEM_RAN + static_cast<uint16_t>(i)); }
inline uint16_t dlg_latch_at(int16_t i) { return static_cast<uint16_t>(KV_ITEM_LATCH + static_cast<uint16_t>(i)); }
inline uint16_t dlg_focus_at(int16_t k) { return static_cast<uint16_t>(KV_FOCUS_LIST + 2 * static_cast<uint16_t>(k)); }
// The current dialog's item count, within the engine's arrays.
inline int16_t dlg_n_in_arrays() {
  const int16_t n = dlg_i16(KV_DLG_ITEM_N);
  return n < 0 ? int16_t{0} : n > DLG_MAX_ITEMS ? DLG_MAX_ITEMS : n;
}
// Item index of items made current (cur_item, cur_index) and its
// rectangle loaded by the origin rule.
inline void dlg_make_current(far_ptr items, int16_t index) {
  ds_wr32(KV_CUR_ITEM, dlg_item_of(items, index));
  dlg_set_i16(KV_CUR_INDEX, index);
}
// Runs the current item's callback (the string-pool substitution of flag
// 80h around it).
void dlg_run_callback();
