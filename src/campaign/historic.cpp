// The historic table and its four text tables: loading with the records'
// read and free callbacks, the accessors by record, entry and side, and
// the opens and texts of the names, briefings, overviews and synopses.
#include "campaign/historic.h"

#include "campaign/counted_stream.h"
#include "campaign/record_table.h"
#include "campaign/shell_util.h"
#include "campaign/text_table.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/error_exits.h"

namespace {

constexpr uint16_t HIST_LINE_NOT_LOADED = 88;
constexpr uint16_t LINE_KEY = 143, LINE_N = 158;
constexpr uint16_t LINE_E0 = 173, LINE_E2 = 188, LINE_E4 = 203, LINE_E6 = 218;

uint16_t hist_handle() { return ds_rd16(LM_HIST_HANDLE); }

far_ptr hist_rec_or_stop(int16_t id, uint16_t line) {
  const far_ptr r = table_rec(hist_handle(), id);
  if (r == 0) assert_fail0(LM_MOD_HISTORIC, line);
  return r;
}

uint16_t entries(far_ptr rec) { return far_rd16(far_add(rec, HIST_ENTRIES)); }
uint16_t hist_count_of(far_ptr rec) { return far_rd16(far_add(rec, HIST_N)); }

// Entry k's field. The DOS accessors read any k; one outside the record's
// entries stops with the accessor's line instead of reading past the block.
uint16_t entry_field(int16_t id, int16_t k, uint16_t field, uint16_t line) {
  const far_ptr r = hist_rec_or_stop(id, line);
  if (k < 0 || static_cast<uint16_t>(k) >= hist_count_of(r)) assert_fail0(LM_MOD_HISTORIC, line);
  return ds_rd16(static_cast<uint16_t>(entries(r) + HISTE_BYTES * static_cast<uint16_t>(k) + field));
}

uint16_t entry_side(far_ptr rec, uint16_t k) {
  return ds_rd16(static_cast<uint16_t>(entries(rec) + HISTE_BYTES * k + HISTE_SIDE));
}

// One of the four text tables: its file names, loader flags, handle and
// the lines of its reports.
struct HistText {
  uint16_t base, ext, loader_flags, handle;
  uint16_t line_twice, line_fails, line_closed, line_text;
};
constexpr uint16_t TL_ALL_FAR = TL_FAR | TL_ALL;  // 18
constexpr uint16_t TL_ONE_FAR = TL_FAR | TL_ONE;  // 10: one module resident
constexpr HistText HIST_NAMES{LM_HISTNM_BASE, LM_HISTNM_EXT, TL_ALL_FAR, LM_HISTNM_HANDLE, 311, 323, 329, 432};
constexpr HistText HIST_BRIEFINGS{LM_HISTBF_BASE, LM_HISTBF_EXT, TL_ONE_FAR, LM_HISTBF_HANDLE, 342, 354, 360, 446};
constexpr HistText HIST_OVERVIEWS{LM_HISTOV_BASE, LM_HISTOV_EXT, TL_ONE_FAR, LM_HISTOV_HANDLE, 373, 385, 392, 459};
constexpr HistText HIST_SYNOPSES{LM_HISTSN_BASE, LM_HISTSN_EXT, TL_ALL_FAR, LM_HISTSN_HANDLE, 405, 417, 423, 473};

void text_open(const HistText& t) {
  if (ds_rd16(t.handle) != 0) assert_fail0(LM_MOD_HISTORIC, t.line_twice);
  const uint16_t h = table_load(t.base, t.ext, HISTTXT_REC_BYTES, HIST_ID_BLOCK, t.loader_flags, TC_RAW | TC_TEXTS,
                                0, 0, 0);
  if (h == 0) assert_fail0(LM_MOD_HISTORIC, t.line_fails);
  ds_wr16(t.handle, h);
}

void text_close(const HistText& t) {
  const uint16_t h = ds_rd16(t.handle);
  if (h == 0) assert_fail0(LM_MOD_HISTORIC, t.line_closed);
  table_free(h);
  ds_wr16(t.handle, 0);
}

far_ptr text_of(const HistText& t, int16_t text_id) {
  const uint16_t h = ds_rd16(t.handle);
  if (h == 0) assert_fail0(LM_MOD_HISTORIC, t.line_text);
  return extdb_text(h, text_id);
}

[[maybe_unused]] const int historic_codeptrs_registered = historic_codeptrs();

}  // namespace

int historic_codeptrs() {
  codeptr_register(PROG_LM, FA_HIST_READ_CB, codeptr_thunk<hist_read_rec>);
  codeptr_register(PROG_LM, FA_HIST_FREE_CB, codeptr_thunk<hist_free_rec>);
  return 2;
}

// Stored: u16 key, u16 n, then the n entries, which go to a near block.
// The block's size is the 16-bit product, as the DOS routine takes it; a
// count the stream does not hold is refused by the stream's own check.
void hist_read_rec(far_ptr rec) {
  emd_read_far(far_add(rec, HIST_KEY), 2, 1);
  uint16_t n = 0;
  {
    StackMark mark;
    const uint16_t word = stk_alloc(2);
    emd_read(word, 2, 1);
    n = ds_rd16(word);
  }
  far_wr16(far_add(rec, HIST_N), n);
  const uint16_t block = xmalloc(static_cast<uint16_t>(n * HISTE_BYTES));
  far_wr16(far_add(rec, HIST_ENTRIES), block);
  emd_read(block, HISTE_BYTES, n);
}

void hist_free_rec(far_ptr rec) { xfree(entries(rec)); }

void hist_open() {
  if (ds_rd8(LM_HIST_LOADED) != 0) return;
  const uint16_t h = table_load(LM_HIST_BASE, LM_HIST_EXT, HIST_REC_BYTES, HIST_ID_BLOCK, TL_ALL_FAR, TC_LIST,
                                make_far(cur_dgroup, LM_HIST_LIST), codeptr_far(FA_HIST_READ_CB),
                                codeptr_far(FA_HIST_FREE_CB));
  if (h == 0) assert_fail0(LM_MOD_HISTORIC, HIST_LINE_NOT_LOADED);
  ds_wr16(LM_HIST_HANDLE, h);
  ds_wr16(LM_HIST_COUNT, static_cast<uint16_t>(table_count(h)));
  ds_wr8(LM_HIST_LOADED, 1);
}

// Only a loaded table is freed: the handle of a closed one may name a
// descriptor that another table holds by now.
void hist_close() {
  if (ds_rd8(LM_HIST_LOADED) == 0) return;
  table_free(hist_handle());
  ds_wr8(LM_HIST_LOADED, 0);
}

int16_t hist_count() { return static_cast<int16_t>(ds_rd16(LM_HIST_COUNT)); }

int16_t hist_exists(int16_t id) { return table_rec(hist_handle(), id) != 0 ? 1 : 0; }

uint16_t hist_key(int16_t id) { return far_rd16(far_add(hist_rec_or_stop(id, LINE_KEY), HIST_KEY)); }

int16_t hist_n(int16_t id) { return static_cast<int16_t>(hist_count_of(hist_rec_or_stop(id, LINE_N))); }

uint16_t hist_e0(int16_t id, int16_t k) { return entry_field(id, k, HISTE_TEXT, LINE_E0); }
uint16_t hist_e2(int16_t id, int16_t k) { return entry_field(id, k, HISTE_FILE, LINE_E2); }
uint16_t hist_e4(int16_t id, int16_t k) { return entry_field(id, k, HISTE_PICTURE, LINE_E4); }
uint16_t hist_e6(int16_t id, int16_t k) { return entry_field(id, k, HISTE_SIDE, LINE_E6); }

int16_t hist_has_side(int16_t id, uint16_t side) { return hist_count_side(id, side) > 0 ? 1 : 0; }

int16_t hist_count_side(int16_t id, uint16_t side) {
  const far_ptr r = table_rec(hist_handle(), id);
  if (r == 0) return 0;
  int16_t found = 0;
  for (uint16_t i = 0; i < hist_count_of(r); ++i)
    if (entry_side(r, i) == side) found = static_cast<int16_t>(found + 1);
  return found;
}

// A record the table does not hold has no entries: its n is taken as 0.
int16_t hist_nth_side(int16_t id, uint16_t side, int16_t k) {
  const far_ptr r = table_rec(hist_handle(), id);
  if (r == 0) return 0;
  const uint16_t n = hist_count_of(r);
  int16_t before = 0;
  for (uint16_t i = 0; i < n; ++i) {
    if (entry_side(r, i) != side) continue;
    if (before == k) return static_cast<int16_t>(i);
    before = static_cast<int16_t>(before + 1);
  }
  return static_cast<int16_t>(n);
}

void histnm_open() { text_open(HIST_NAMES); }
void histnm_close() { text_close(HIST_NAMES); }
far_ptr histnm_text(int16_t text_id) { return text_of(HIST_NAMES, text_id); }
void histbf_open() { text_open(HIST_BRIEFINGS); }
void histbf_close() { text_close(HIST_BRIEFINGS); }
far_ptr histbf_text(int16_t text_id) { return text_of(HIST_BRIEFINGS, text_id); }
void histov_open() { text_open(HIST_OVERVIEWS); }
void histov_close() { text_close(HIST_OVERVIEWS); }
far_ptr histov_text(int16_t text_id) { return text_of(HIST_OVERVIEWS, text_id); }
void histsn_open() { text_open(HIST_SYNOPSES); }
void histsn_close() { text_close(HIST_SYNOPSES); }
far_ptr histsn_text(int16_t text_id) { return text_of(HIST_SYNOPSES, text_id); }
