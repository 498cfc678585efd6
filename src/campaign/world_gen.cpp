// World generation: per area a dated list of aircraft choices for each
// service group, their weights and the quality byte; the table's opening
// and closing.
#include "campaign/world_gen.h"

#include "campaign/campaigns.h"
#include "campaign/counted_stream.h"
#include "campaign/data_files.h"
#include "campaign/dated_list.h"
#include "campaign/lm_stop.h"
#include "campaign/record_table.h"
#include "campaign/shell_rng.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "dos/error_exits.h"

namespace {

uint16_t wg_handle() { return ds_rd16(LM_WLDFGEN_HANDLE); }

far_ptr wg_rec_or_stop(int16_t id, uint16_t line) { return table_rec_or_assert(wg_handle(), id, LM_MOD_WLDFGEN, line); }

// The element in force for the key on the day, taken whether or not it
// matched.
far_ptr element(far_ptr rec, uint8_t key, uint16_t day) {
  int16_t found = 0;
  return keyed_lookup(far_add(rec, WF_LIST), WFE_KEY, key, day, ds_rd16(LM_WLDFGEN_END_DAY), found);
}

}  // namespace

void wldfgen_read_cb(far_ptr elem) {
  far_wr8(far_add(elem, WF_AREA), emd_read_u8());
  list_read(far_add(elem, WF_LIST), WLDFGEN_ELEM_BYTES, list_dated_marker_far());
}

void wldfgen_free_cb(far_ptr elem) { list_free(far_add(elem, WF_LIST), 0); }

// Loads the table once; every call takes the end day of the active
// module again.
void wldfgen_open() {
  if (!ds_rd8(LM_WLDFGEN_LOADED)) {
    const uint16_t h = table_load(LM_WLDFGEN_BASE, LM_WLDFGEN_EXT, WLDFGEN_REC_BYTES, WLDFGEN_ID_BLOCK,
                                  TL_FAR | TL_ALL, TC_LIST, make_far(cur_dgroup, LM_WLDFGEN_LIST),
                                  codeptr_far(FA_WLDFGEN_READ_CB), codeptr_far(FA_WLDFGEN_FREE_CB));
    if (h == 0) assert_fail0(LM_MOD_WLDFGEN, 89);
    ds_wr16(LM_WLDFGEN_HANDLE, h);
    ds_wr8(LM_WLDFGEN_LOADED, 1);
  }
  ds_wr16(LM_WLDFGEN_END_DAY, enddate_get(module_active(), 1));
}

void wldfgen_close() {
  if (!ds_rd8(LM_WLDFGEN_LOADED)) return;
  table_free(wg_handle());
  ds_wr8(LM_WLDFGEN_LOADED, 0);
}

int16_t wf_count() { return table_count(wg_handle()); }

uint8_t wf_area(int16_t id) { return far_rd8(far_add(wg_rec_or_stop(id, 127), WF_AREA)); }

uint8_t wf_quality(int16_t id, uint8_t key, uint16_t day) {
  return far_rd8(far_add(element(wg_rec_or_stop(id, 257), key, day), WFE_QUALITY));
}

// Group c's entries are start[c] .. start[c+1] - 1 of the signed start
// table: its ids, then as many weight bytes. The weights go to a 3-word
// array, so a larger group, or one whose bytes leave 2-19 of the element,
// stops with the routine's report rather than overrunning.
uint8_t wf_aircraft(int16_t id, uint8_t key, int16_t group, uint16_t day) {
  const far_ptr e = element(wg_rec_or_stop(id, 156), key, day);
  const uint16_t starts = static_cast<uint16_t>(LM_WF_GROUP_STARTS + group);
  const int8_t s = static_cast<int8_t>(ds_rd8(starts));
  const int8_t n = static_cast<int8_t>(static_cast<uint8_t>(ds_rd8(static_cast<uint16_t>(starts + 1)) - s));
  const int w = s > 0 ? 2 * (s + 1) : s + 3;
  const int weights = WFE_GROUPS + w;  // element byte of the first weight
  const int ids = weights - n;
  // With fewer than one entry the draw still reads the id byte at `ids`.
  const int last = n > 0 ? weights + n : ids + 1;
  if (n > WF_GROUP_MAX || ids < WFE_GROUPS || last > WFE_GROUPS_END) assert_fail0(LM_MOD_WLDFGEN, 156);
  StackMark mark;
  const uint16_t arr = stk_alloc(2 * WF_GROUP_MAX);
  for (int i = 0; i < n; ++i) {
    const int8_t v = static_cast<int8_t>(far_rd8(far_add(e, static_cast<uint16_t>(weights + i))));
    ds_wr16(static_cast<uint16_t>(arr + 2 * i), static_cast<uint16_t>(v));
  }
  const int16_t pick = rng_pick_weighted(arr, n);
  return far_rd8(far_add(e, static_cast<uint16_t>(ids + pick)));
}
