// Campaigns of the data modules: the campaign list table (one module
// selected or all merged), its accessors and the campaign text table.
// Also the registrations of the campaign, mission-information and
// world-generation list callbacks.
#include "campaign/campaigns.h"

#include "campaign/calendar.h"
#include "campaign/counted_stream.h"
#include "campaign/dated_list.h"
#include "campaign/lm_stop.h"
#include "campaign/mission_info.h"
#include "campaign/record_table.h"
#include "campaign/shell_util.h"
#include "campaign/text_table.h"
#include "campaign/value_io.h"
#include "campaign/world_gen.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/error_exits.h"

namespace {

uint16_t camp_handle() { return ds_rd16(LM_CAMPAIGN_HANDLE); }

// The record of a campaign id; a missing one stops with the caller's line.
far_ptr camp_rec_or_stop(int16_t id, uint16_t line) { return table_rec_or_assert(camp_handle(), id, LM_MOD_CAMPAIGNS, line); }

[[maybe_unused]] const int campaign_codeptrs_registered = campaign_codeptrs();

}  // namespace

int campaign_codeptrs() {
  struct Entry {
    uint32_t addr;
    codeptr_fn fn;
  };
  static constexpr Entry entries[] = {
      {FA_CAMPAIGN_READ_CB, codeptr_thunk<campaign_read_cb>}, {FA_CAMPAIGN_FREE_CB, codeptr_thunk<campaign_free_cb>},
      {FA_MISSINF_READ_CB, codeptr_thunk<missinf_read_cb>},   {FA_MISSINF_FREE_CB, codeptr_thunk<missinf_free_cb>},
      {FA_WLDFGEN_READ_CB, codeptr_thunk<wldfgen_read_cb>},   {FA_WLDFGEN_FREE_CB, codeptr_thunk<wldfgen_free_cb>},
  };
  for (const Entry& e : entries) codeptr_register(PROG_LM, e.addr, e.fn);
  return static_cast<int>(sizeof entries / sizeof entries[0]);
}

// In the file: u16 name, u8, u16 service mask, 3-byte start and end dates
// (kept as they are), then u16 n and n squadron ids, which go to a near
// block {n, ids[n]} that the record points to.
void campaign_read_cb(far_ptr elem) {
  emd_read_far(elem, CR_SQUADS, 1);
  uint16_t n = 0;
  {
    StackMark mark;
    const uint16_t t = stk_alloc(2);
    emd_read(t, 2, 1);
    n = ds_rd16(t);
  }
  // A count that the stream cannot hold would wrap the block's size: the
  // stream's own report for a read past its length.
  if (uint32_t{n} * 2 > ds_rd16(LM_EMD_REMAINING)) assert_fail0(LM_MOD_STREAM, 32);
  const uint16_t block = xmalloc(static_cast<uint16_t>(2 + 2 * uint32_t{n}));
  ds_wr16(block, n);
  if (n > 0) emd_read(static_cast<uint16_t>(block + 2), 2, n);
  far_wr16(far_add(elem, CR_SQUADS), block);
}

void campaign_free_cb(far_ptr elem) {
  const uint16_t block = far_rd16(far_add(elem, CR_SQUADS));
  if (block != 0) xfree(block);
  far_wr16(far_add(elem, CR_SQUADS), 0);
}

// All modules (-1): a merged far table, loaded once. One module: a table
// with one module resident, loaded once; a later call only selects another
// module.
void campaign_load(int16_t module) {
  const bool all = module == -1;
  const bool loaded = ds_rd8(LM_CAMPAIGN_LOADED) != 0;
  if (all && loaded) assert_fail0(LM_MOD_CAMPAIGNS, 102);
  ds_wr8(LM_CAMPAIGN_ALL, all ? 1 : 0);
  if (!loaded) {
    const uint16_t flags = all ? (TL_FAR | TL_ALL) : (TL_FAR | TL_ONE);
    const uint16_t h = table_load(LM_CAMPAIGN_BASE, LM_CAMPAIGN_EXT, CAMPAIGN_REC_BYTES, CAMPAIGN_ID_BLOCK, flags,
                                  TC_LIST | TC_TEXTS, make_far(cur_dgroup, LM_CAMPAIGN_LIST),
                                  codeptr_far(FA_CAMPAIGN_READ_CB), codeptr_far(FA_CAMPAIGN_FREE_CB));
    if (h == 0) assert_fail0(LM_MOD_CAMPAIGNS, 118);
    ds_wr16(LM_CAMPAIGN_HANDLE, h);
    ds_wr16(LM_CAMPAIGN_ID_COUNT, static_cast<uint16_t>(table_count(h, LM_CAMPAIGN_COUNTS)));
  }
  if (!all) {
    const uint16_t count = ds_rd16(static_cast<uint16_t>(LM_CAMPAIGN_COUNTS + 2 * module));
    ds_wr16(LM_CAMPAIGN_SEL_COUNT, count);
    const uint16_t first =
        module == 0 ? 0
                    : static_cast<uint16_t>(ds_rd16(LM_CAMPAIGN_COUNTS) + (module - 1) * uint32_t{CAMPAIGN_ID_BLOCK});
    ds_wr16(LM_CAMPAIGN_FIRST, first);
    far_ptr elems = 0;
    if (count != 0) elems = far_rd32(far_add(table_file_data(camp_handle(), module), DL_ELEMS));
    ds_wr32(LM_CAMPAIGN_ELEMS, elems);
  }
  ds_wr8(LM_CAMPAIGN_LOADED, 1);
}

uint8_t campaign_loaded() { return ds_rd8(LM_CAMPAIGN_LOADED); }

int16_t campaign_count() {
  return static_cast<int16_t>(ds_rd16(ds_rd8(LM_CAMPAIGN_ALL) ? LM_CAMPAIGN_ID_COUNT : LM_CAMPAIGN_SEL_COUNT));
}

int16_t campaign_first() {
  return ds_rd8(LM_CAMPAIGN_ALL) ? int16_t{0} : static_cast<int16_t>(ds_rd16(LM_CAMPAIGN_FIRST));
}

int16_t campaign_exists(int16_t id) { return table_rec(camp_handle(), id) != 0 ? 1 : 0; }

far_ptr campaign_name(int16_t id) {
  const far_ptr r = camp_rec_or_stop(id, 183);
  return strpool_copy(table_text(camp_handle(), id, far_rd16(far_add(r, CR_NAME))));
}

uint8_t campaign_b02(int16_t id) { return far_rd8(far_add(camp_rec_or_stop(id, 198), CR_B02)); }

int16_t campaign_has_service(int16_t id, int16_t service) {
  const uint16_t mask = far_rd16(far_add(camp_rec_or_stop(id, 213), CR_SERVICES));
  const uint16_t bit = ds_rd16(static_cast<uint16_t>(LM_SERVICE_BITS + 2 * service));
  return (mask & bit) != 0 ? 1 : 0;
}

uint16_t campaign_start(int16_t id) { return date_make(far_add(camp_rec_or_stop(id, 232), CR_START)); }

uint16_t campaign_end(int16_t id) { return date_make(far_add(camp_rec_or_stop(id, 248), CR_END)); }

int16_t campaign_has_squad(int16_t id, int16_t squadron) {
  const uint16_t block = far_rd16(far_add(camp_rec_or_stop(id, 266), CR_SQUADS));
  const uint16_t n = ds_rd16(block);
  for (uint16_t i = 0; i < n; ++i)
    if (ds_rd16(static_cast<uint16_t>(block + 2 + 2 * i)) == static_cast<uint16_t>(squadron)) return 1;
  return 0;
}

int16_t campaign_available_after(uint16_t day, int16_t service) {
  if (ds_rd8(LM_CAMPAIGN_ALL)) assert_fail0(LM_MOD_CAMPAIGNS, 285);
  const int16_t count = static_cast<int16_t>(ds_rd16(LM_CAMPAIGN_SEL_COUNT));
  const uint16_t first = ds_rd16(LM_CAMPAIGN_FIRST);
  for (int16_t i = 0; i < count; ++i) {
    const int16_t id = static_cast<int16_t>(first + i);
    if (campaign_start(id) >= day && campaign_has_service(id, service)) return 1;
  }
  return 0;
}

void campaign_close() {
  if (ds_rd8(LM_CAMPAIGN_LOADED)) table_free(camp_handle());
  ds_wr8(LM_CAMPAIGN_LOADED, 0);
}

void cmptext_open() {
  if (ds_rd16(LM_CMPTEXT_HANDLE) != 0) assert_fail0(LM_MOD_CAMPAIGNS, 345);
  const uint16_t h = table_load(LM_CMPTEXT_BASE, LM_CMPTEXT_EXT, CMPTEXT_REC_BYTES, CMPTEXT_ID_BLOCK,
                                TL_FAR | TL_ONE, TC_RAW | TC_TEXTS, 0, 0, 0);
  if (h == 0) assert_fail0(LM_MOD_CAMPAIGNS, 355);
  ds_wr16(LM_CMPTEXT_HANDLE, h);
}

// The introduction text: the offset in the record's first word.
far_ptr cmptext_intro(int16_t id) {
  const uint16_t h = ds_rd16(LM_CMPTEXT_HANDLE);
  if (h == 0) assert_fail0(LM_MOD_CAMPAIGNS, 366);
  return extdb_text(h, id);
}

// The end text is the string after the introduction.
far_ptr cmptext_end(int16_t id) {
  const uint16_t h = ds_rd16(LM_CMPTEXT_HANDLE);
  if (h == 0) assert_fail0(LM_MOD_CAMPAIGNS, 382);
  far_ptr p = extdb_text(h, id);
  if (p == 0) return 0;
  for (uint32_t n = 0; n < 0x10000 && far_rd8(p) != 0; ++n) p = far_add(p, 1);
  return far_add(p, 1);
}

void cmptext_close() {
  const uint16_t h = ds_rd16(LM_CMPTEXT_HANDLE);
  if (h != 0) table_free(h);
  ds_wr16(LM_CMPTEXT_HANDLE, 0);
}
