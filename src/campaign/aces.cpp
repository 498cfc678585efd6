// The ace table, the ace file's posting table and the ace text table: the
// record accessors, the postings in force on a day, the kills comparison of
// the pick lists' sort, and the biographies and duel texts.
#include "campaign/aces.h"

#include <string>

#include "campaign/counted_stream.h"
#include "campaign/dated_list.h"
#include "campaign/lm_stop.h"
#include "campaign/record_table.h"
#include "campaign/record_table_internal.h"
#include "campaign/service_side.h"
#include "campaign/text_table.h"
#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/error_exits.h"
#include "dos/shell_files.h"
#include "dos/shell_services.h"
#include "dos/volume.h"

namespace {

constexpr uint16_t LINE_NOT_LOADED = 318;
constexpr uint16_t LINE_NAME = 78;
constexpr uint16_t LINE_LINK = 103;
constexpr uint16_t LINE_KILLS = 143;
constexpr uint16_t LINE_SERVICE = 152;
constexpr uint16_t LINE_DUEL_DATE = 161;
constexpr uint16_t LINE_DUEL_TYPE = 170;
constexpr uint16_t LINE_FIRST_POSTING = 180;
constexpr uint16_t LINE_STATUS = 195;
constexpr uint16_t LINE_SQUADRON = 212;
constexpr uint16_t LINE_STATION_MISSING = 236;
constexpr uint16_t LINE_STATION_STATUS = 239;
constexpr uint16_t LINE_AIRCRAFT_MISSING = 259;
constexpr uint16_t LINE_AIRCRAFT_STATUS = 262;
constexpr uint16_t LINE_TEXT_TWICE = 360;
constexpr uint16_t LINE_TEXT_NOT_LOADED = 370;
constexpr uint16_t LINE_BIO = 381;
constexpr uint16_t LINE_DUEL_TEXT = 388;

uint16_t handle() { return ds_rd16(LM_ACE_HANDLE); }

far_ptr rec_or_stop(int16_t id, uint16_t line) { return table_rec_or_assert(handle(), id, LM_MOD_ACES, line); }

far_ptr postings(far_ptr rec) { return far_add(rec, ACE_POSTINGS); }

// The string after the one at text offset off of the id's module: walked
// through table_text, which names no byte outside the module's text, so an
// unterminated last string gives 0 instead of a read past the block.
far_ptr next_text(uint16_t h, int16_t id, uint16_t off) {
  for (uint32_t at = off; at < 0xFFFF; ++at) {
    const far_ptr p = table_text(h, id, static_cast<uint16_t>(at));
    if (p == 0) return 0;
    if (far_rd8(p) == 0) return at + 1 <= 0xFFFF ? table_text(h, id, static_cast<uint16_t>(at + 1)) : 0;
  }
  return 0;
}

void free_file_lists() {
  list_free(make_far(cur_dgroup, LM_ACE_SPARE_LIST), 0);
  list_free(make_far(cur_dgroup, LM_ACE_POSTING_TABLE), 0);
}

// The pick lists count the ids in a signed byte and hold at most 66 aces
// of one side after their four fixed rows: a table beyond either is
// refused with the module file of the first id or ace too many.
void refuse_oversized(uint16_t h) {
  const int16_t count = table_count(h);
  int16_t culprit = -1;
  std::string what;
  if (count > ACE_MAX_IDS) {
    culprit = ACE_MAX_IDS;
    what = "the ace table has " + std::to_string(count) + " ids (at most " + std::to_string(ACE_MAX_IDS) + ")";
  } else {
    int16_t per_side[256] = {};
    for (int16_t id = 0; id < count && culprit < 0; ++id) {
      const far_ptr r = table_rec(h, id);
      if (r == 0) continue;
      const uint8_t side = service_side(static_cast<int8_t>(far_rd8(far_add(r, ACE_SERVICE))));
      if (++per_side[side] > ACE_MAX_PER_SIDE) {
        culprit = id;
        what = "ace " + std::to_string(id) + " is ace " + std::to_string(per_side[side]) + " of side " +
               std::to_string(side) + " (at most " + std::to_string(ACE_MAX_PER_SIDE) + " a side)";
      }
    }
  }
  if (culprit < 0) return;
  free_file_lists();
  table_refuse_id(h, culprit, what);
}

[[maybe_unused]] const int ace_codeptrs_registered = ace_codeptrs();

}  // namespace

int ace_codeptrs() {
  codeptr_register(PROG_LM, FA_ACE_READ_CB, codeptr_thunk<ace_read_record>);
  codeptr_register(PROG_LM, FA_ACE_FREE_CB, codeptr_thunk<ace_free_record>);
  codeptr_register(PROG_LM, FA_ACE_CMP_KILLS, codeptr_thunk<ace_cmp_kills>);
  return 3;
}

// Stored: name, link, kills, service and duel type as in memory, the duel
// date as a 3-byte date, then the postings as a dated list.
void ace_read_record(far_ptr element) {
  emd_read_far(element, ACE_FILE_HEAD_BYTES, 1);
  emd_read_date(far_add(element, ACE_DUEL_DATE));
  list_read(postings(element), ACE_POSTING_BYTES, list_dated_marker_far());
}

void ace_free_record(far_ptr element) { list_free(postings(element), 0); }

int16_t ace_open() {
  if (ds_rd8(LM_ACES_LOADED) != 0) return 1;
  // The ace file has no module number: base and extension alone.
  emd_open(make_name(LM_ACEFILE_BASE, -1, LM_ACEFILE_EXT));
  list_read(make_far(cur_dgroup, LM_ACE_SPARE_LIST), ACE_SPARE_ELEM_BYTES, 0);
  list_read(make_far(cur_dgroup, LM_ACE_POSTING_TABLE), ACE_STATION_ELEM_BYTES, 0);
  emd_close(0);
  const uint16_t h = table_load(LM_ACE_BASE, LM_ACE_EXT, ACE_REC_BYTES, ACE_ID_BLOCK, TL_FAR | TL_ALL,
                                TC_LIST | TC_TEXTS, make_far(cur_dgroup, LM_ACE_LIST), codeptr_far(FA_ACE_READ_CB),
                                codeptr_far(FA_ACE_FREE_CB));
  if (h == 0) {
    free_file_lists();
    assert_fail0(LM_MOD_ACES, LINE_NOT_LOADED);
  }
  refuse_oversized(h);
  ds_wr16(LM_ACE_HANDLE, h);
  ds_wr8(LM_ACES_LOADED, 1);
  return 1;
}

namespace {

// ace_close is the mains' entry of the service table: handed down here.
void ace_close_table() {
  if (ds_rd8(LM_ACES_LOADED) == 0) return;
  free_file_lists();
  table_free(handle());
  ds_wr8(LM_ACES_LOADED, 0);
}

[[maybe_unused]] const bool ace_services = [] {
  shell_services t = shell_services_set({});
  t.ace_close = ace_close_table;
  shell_services_set(t);
  return true;
}();

}  // namespace

int16_t ace_count() { return table_count(handle()); }

int16_t ace_valid(int16_t id) { return table_rec(handle(), id) != 0 ? 1 : 0; }

far_ptr ace_name(int16_t id) {
  const far_ptr r = rec_or_stop(id, LINE_NAME);
  return table_text(handle(), id, far_rd16(far_add(r, ACE_NAME)));
}

far_ptr ace_short_name(int16_t id) {
  const far_ptr r = rec_or_stop(id, LINE_NAME);
  return next_text(handle(), id, far_rd16(far_add(r, ACE_NAME)));
}

int16_t ace_link(int16_t id) { return static_cast<int16_t>(far_rd16(far_add(rec_or_stop(id, LINE_LINK), ACE_LINK))); }

// Counts to the id count that the last acelist_build took, as a signed
// byte, as the DOS routine does (0 before any list was built).
int16_t ace_has_successor(int16_t id) {
  const auto count = static_cast<int8_t>(ds_rd8(LM_ACE_ID_COUNT));
  for (int16_t i = 0; i < count; ++i) {
    const far_ptr r = table_rec(handle(), i);
    if (r == 0) continue;
    if (static_cast<int16_t>(far_rd16(far_add(r, ACE_LINK))) == id) return 1;
  }
  return 0;
}

uint16_t ace_kills(int16_t id) { return far_rd16(far_add(rec_or_stop(id, LINE_KILLS), ACE_KILLS)); }

uint8_t ace_service(int16_t id) { return far_rd8(far_add(rec_or_stop(id, LINE_SERVICE), ACE_SERVICE)); }

int16_t ace_duel_player_type(int16_t id) {
  return static_cast<int16_t>(far_rd16(far_add(rec_or_stop(id, LINE_DUEL_TYPE), ACE_DUEL_TYPE)));
}

uint16_t ace_duel_date(int16_t id) { return far_rd16(far_add(rec_or_stop(id, LINE_DUEL_DATE), ACE_DUEL_DATE)); }

int16_t ace_status(int16_t id, uint16_t day) {
  const far_ptr p = list_find_dated(postings(rec_or_stop(id, LINE_STATUS)), day);
  return p == 0 ? int16_t{-1} : int16_t{far_rd8(far_add(p, AP_STATUS))};
}

int16_t ace_squadron(int16_t id, uint16_t day) {
  const far_ptr p = list_find_dated(postings(rec_or_stop(id, LINE_SQUADRON)), day);
  if (p == 0 || far_rd8(far_add(p, AP_STATUS)) != AP_WITH_SQUADRON) return -1;
  return static_cast<int16_t>(far_rd16(far_add(p, AP_REF)));
}

namespace {

// The posting-table element of the posting in force, which must be a
// posting at a station (list_at stops on an index outside the table).
far_ptr station_elem(int16_t id, uint16_t day, uint16_t line_missing, uint16_t line_status) {
  const far_ptr p = list_find_dated(postings(rec_or_stop(id, line_missing)), day);
  if (p == 0 || far_rd8(far_add(p, AP_STATUS)) != AP_AT_STATION) assert_fail0(LM_MOD_ACES, line_status);
  return list_at(make_far(cur_dgroup, LM_ACE_POSTING_TABLE), static_cast<int16_t>(far_rd16(far_add(p, AP_REF))));
}

}  // namespace

int16_t ace_posting_station(int16_t id, uint16_t day) {
  const far_ptr e = station_elem(id, day, LINE_STATION_MISSING, LINE_STATION_STATUS);
  return static_cast<int16_t>(far_rd16(far_add(e, APT_STATION)));
}

int16_t ace_posting_aircraft(int16_t id, uint16_t day) {
  const far_ptr e = station_elem(id, day, LINE_AIRCRAFT_MISSING, LINE_AIRCRAFT_STATUS);
  return static_cast<int16_t>(far_rd16(far_add(e, APT_AIRCRAFT)));
}

// The DOS walk has no end when no posting qualifies; it ends with the list
// here and gives 0.
uint16_t ace_first_posting_date(int16_t id, uint16_t first_day, uint16_t last_day) {
  const far_ptr list = postings(rec_or_stop(id, LINE_FIRST_POSTING));
  const far_ptr elems = far_rd32(far_add(list, DL_ELEMS));
  const uint16_t count = far_rd16(far_add(list, DL_COUNT));
  if (elems == 0) return 0;
  for (uint16_t i = 0; i < count; ++i) {
    const far_ptr e = far_add(elems, uint32_t{i} * ACE_POSTING_BYTES);
    const uint8_t status = far_rd8(far_add(e, AP_STATUS));
    const uint16_t day = far_rd16(far_add(e, AP_DAY));
    if ((status == AP_WITH_SQUADRON || status == AP_AT_STATION) && day >= first_day && day <= last_day) return day;
  }
  return 0;
}

// Most kills first.
int16_t ace_cmp_kills(uint16_t a, uint16_t b) {
  const uint16_t ka = ace_kills(static_cast<int16_t>(ds_rd16(a)));
  const uint16_t kb = ace_kills(static_cast<int16_t>(ds_rd16(b)));
  if (ka < kb) return 1;
  return ka == kb ? int16_t{0} : int16_t{-1};
}

void acetxt_open() {
  if (ds_rd16(LM_ACETXT_HANDLE) != 0) assert_fail0(LM_MOD_ACES, LINE_TEXT_TWICE);
  const uint16_t h = table_load(LM_ACETXT_BASE, LM_ACETXT_EXT, ACETXT_REC_BYTES, ACETXT_ID_BLOCK, TL_FAR | TL_ALL,
                                TC_RAW | TC_TEXTS, 0, 0, 0);
  if (h == 0) assert_fail0(LM_MOD_ACES, LINE_TEXT_NOT_LOADED);
  ds_wr16(LM_ACETXT_HANDLE, h);
}

void acetxt_close() {
  const uint16_t h = ds_rd16(LM_ACETXT_HANDLE);
  if (h != 0) table_free(h);
  ds_wr16(LM_ACETXT_HANDLE, 0);
}

far_ptr acetxt_bio(int16_t id) {
  const uint16_t h = ds_rd16(LM_ACETXT_HANDLE);
  if (h == 0) assert_fail0(LM_MOD_ACES, LINE_BIO);
  return extdb_text(h, id);
}

// The duel text is the string after the biography.
far_ptr acetxt_duel_text(int16_t id) {
  const uint16_t h = ds_rd16(LM_ACETXT_HANDLE);
  if (h == 0) assert_fail0(LM_MOD_ACES, LINE_DUEL_TEXT);
  const far_ptr r = table_rec(h, id);
  return r == 0 ? 0 : next_text(h, id, far_rd16(r));
}
