// The squadron table: its loading with the mission-weight rows, the
// records' read and free callbacks, and the accessors by squadron and day.
#include "campaign/squadrons.h"

#include <string>

#include "campaign/counted_stream.h"
#include "campaign/dated_list.h"
#include "campaign/lm_stop.h"
#include "campaign/record_table.h"
#include "campaign/record_table_internal.h"
#include "campaign/shell_rng.h"
#include "campaign/shell_util.h"
#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/shell_files.h"
#include "dos/volume.h"

namespace {

// The squadron routines' assertions: their module text is not ported.
constexpr uint16_t SQUA_LINE_NOT_LOADED = 524;

uint16_t squa_handle() { return ds_rd16(LM_SQ_HANDLE); }

struct SqList {
  uint16_t off, elem_bytes;
};
constexpr SqList SQ_LISTS[] = {{SQ_STATUS, SQS_BYTES}, {SQ_AIRCRAFT, SQA_BYTES}, {SQ_STATION, SQA_BYTES},
                               {SQ_SCHEDULE, SQM_BYTES}};

void weights_free() {
  list_free(make_far(cur_dgroup, LM_SQW_ROWS), 0);
  list_free(make_far(cur_dgroup, LM_SQW_FIRST), 0);
}

// squad_find_mission walks the schedule with a signed byte count: a
// longer schedule would be taken as empty or cut short, so it is refused
// with its file once the table is read.
void refuse_long_schedules(uint16_t h) {
  const int16_t count = table_count(h);
  for (int16_t id = 0; id < count; ++id) {
    const far_ptr r = table_rec(h, id);
    if (r == 0) continue;
    const uint16_t n = static_cast<uint16_t>(list_count(far_add(r, SQ_SCHEDULE)));
    if (n <= static_cast<uint16_t>(SQM_MAX_ELEMENTS)) continue;
    weights_free();
    const std::string what = "squadron " + std::to_string(id) + " has a schedule of " + std::to_string(n) +
                             " elements (at most " + std::to_string(SQM_MAX_ELEMENTS) + ")";
    table_refuse_id(h, id, what);
  }
}

// The mission-weight file: the 4-byte list, the weight rows, the rest of
// the stream (taken and let go: nothing reads it).
void weights_load() {
  emd_open(make_name(LM_SQW_BASE, -1, LM_SQW_EXT));
  list_read(make_far(cur_dgroup, LM_SQW_FIRST), SQW_FIRST_BYTES, 0);
  list_read(make_far(cur_dgroup, LM_SQW_ROWS), SQW_ROW_BYTES, 0);
  const far_ptr rest = emd_close_rest_far();
  if (rest != 0) xfarfree(rest);
}

// The element in force on the day of one of the lists that the accessors
// expect to cover the day. The DOS routines read through the null that a
// day before the list gives; here that is a report naming the squadron.
far_ptr in_force_or_stop(const char* routine, int16_t squadron, uint16_t list_off, const char* list_name,
                         uint16_t day) {
  const far_ptr e = list_find_dated(far_add(squad_rec_checked(routine, squadron), list_off), day);
  if (e == 0) host_fatal("%s: squadron %d has no %s in force on day %u", routine, squadron, list_name, day);
  return e;
}

far_ptr mission_or_stop(const char* routine, int16_t squadron, uint16_t day, int16_t key) {
  const far_ptr e = squad_find_mission(far_add(squad_rec_checked(routine, squadron), SQ_SCHEDULE), day, key);
  if (e == 0) host_fatal("%s: squadron %d has no schedule element in force on day %u", routine, squadron, day);
  return e;
}

[[maybe_unused]] const int squad_codeptrs_registered = squad_codeptrs();

}  // namespace

int squad_codeptrs() {
  codeptr_register(PROG_LM, FA_SQUAD_READ_CB, codeptr_thunk<squad_read_record>);
  codeptr_register(PROG_LM, FA_SQUAD_FREE_CB, codeptr_thunk<squad_free_record>);
  return 2;
}

// Stored: the text offset, the service, role and quality bytes, then the
// four lists, each a u16 count and dated elements.
void squad_read_record(far_ptr rec) {
  StackMark mark;
  const uint16_t word = stk_alloc(2);
  emd_read(word, 2, 1);
  far_wr16(far_add(rec, SQ_TEXT), ds_rd16(word));
  far_wr8(far_add(rec, SQ_SERVICE), emd_read_u8());
  far_wr8(far_add(rec, SQ_ROLE), emd_read_u8());
  far_wr8(far_add(rec, SQ_QUALITY), emd_read_u8());
  for (const SqList& l : SQ_LISTS) list_read(far_add(rec, l.off), l.elem_bytes, list_dated_marker_far());
}

void squad_free_record(far_ptr rec) {
  for (const SqList& l : SQ_LISTS) list_free(far_add(rec, l.off), 0);
}

void squad_open() {
  if (ds_rd8(LM_SQ_OPEN) != 0) return;
  weights_load();
  const uint16_t h = table_load(LM_SQ_BASE, LM_SQ_EXT, SQUAD_REC_BYTES, SQ_ID_BLOCK, TL_FAR | TL_ALL,
                                TC_LIST | TC_TEXTS, make_far(cur_dgroup, LM_SQ_LIST),
                                codeptr_far(FA_SQUAD_READ_CB), codeptr_far(FA_SQUAD_FREE_CB));
  if (h == 0) {
    weights_free();
    lm_stop_unported("squad_open", SQUA_LINE_NOT_LOADED);
  }
  refuse_long_schedules(h);
  ds_wr16(LM_SQ_HANDLE, h);
  ds_wr8(LM_SQ_OPEN, 1);
}

void squad_close() {
  if (ds_rd8(LM_SQ_OPEN) == 0) return;
  table_free(squa_handle());
  weights_free();
  ds_wr8(LM_SQ_OPEN, 0);
}

far_ptr squad_rec_checked(const char* routine, int16_t squadron) {
  const far_ptr r = table_rec(squa_handle(), squadron);
  if (r == 0) host_fatal("%s: squadron %d has no record", routine, squadron);
  return r;
}

int16_t squad_valid(int16_t squadron) { return table_rec(squa_handle(), squadron) != 0 ? 1 : 0; }

int16_t squad_count() { return table_count(squa_handle()); }

far_ptr squad_name(int16_t squadron) {
  const far_ptr r = squad_rec_checked("squad_name", squadron);
  return table_text(squa_handle(), squadron, far_rd16(far_add(r, SQ_TEXT)));
}

// The text after the first name's NUL, looked up through the table so that
// a name without its NUL ends at its module's texts (0) rather than past
// them.
far_ptr squad_name2(int16_t squadron) {
  const uint16_t off = far_rd16(far_add(squad_rec_checked("squad_name2", squadron), SQ_TEXT));
  for (uint32_t i = 0; i < 0x10000; ++i) {
    const far_ptr p = table_text(squa_handle(), squadron, static_cast<uint16_t>(off + i));
    if (p == 0) return 0;
    if (far_rd8(p) == 0) return table_text(squa_handle(), squadron, static_cast<uint16_t>(off + i + 1));
  }
  return 0;
}

uint8_t squad_service(int16_t squadron) {
  return far_rd8(far_add(squad_rec_checked("squad_service", squadron), SQ_SERVICE));
}
uint8_t squad_role(int16_t squadron) { return far_rd8(far_add(squad_rec_checked("squad_role", squadron), SQ_ROLE)); }
uint8_t squad_quality(int16_t squadron) {
  return far_rd8(far_add(squad_rec_checked("squad_quality", squadron), SQ_QUALITY));
}

int16_t squad_status(int16_t squadron, uint16_t day) {
  const far_ptr e = list_find_dated(far_add(squad_rec_checked("squad_status", squadron), SQ_STATUS), day);
  return e == 0 ? int16_t{-1} : int16_t{far_rd8(far_add(e, SQS_STATUS))};
}

uint16_t squad_aircraft(int16_t squadron, uint16_t day) {
  return far_rd16(far_add(in_force_or_stop("squad_aircraft", squadron, SQ_AIRCRAFT, "aircraft", day), SQA_VALUE));
}

uint16_t squad_station(int16_t squadron, uint16_t day) {
  return far_rd16(far_add(in_force_or_stop("squad_station", squadron, SQ_STATION, "station", day), SQA_VALUE));
}

// The last element whose day is not after the day; among elements on the
// day itself the walk stops before a keyed element that the key does not
// reach (key -1 wants the unkeyed one, a key below the element's wants
// the earlier one). The list's cursor is left on the result.
far_ptr squad_find_mission(far_ptr schedule, uint16_t day, int16_t key) {
  const auto n = static_cast<int8_t>(list_count(schedule));
  const far_ptr first = list_first(schedule);
  if (first == 0 || n <= 0 || day < far_rd16(first)) return 0;
  int16_t i = 0;
  while (i + 1 < n) {
    const far_ptr cur = list_at(schedule, i);
    const far_ptr next = list_at(schedule, static_cast<int16_t>(i + 1));
    const uint16_t next_day = far_rd16(next);
    if (next_day > day) break;
    const auto next_key = static_cast<int16_t>(far_rd16(far_add(next, SQM_KEY)));
    if (far_rd16(cur) == day && next_day == day && next_key != -1 && (key == -1 || key < next_key)) break;
    ++i;
  }
  return list_at(schedule, i);
}

int16_t squad_mission_param(int16_t squadron, uint16_t day, int16_t key) {
  return static_cast<int16_t>(far_rd16(far_add(mission_or_stop("squad_mission_param", squadron, day, key), SQM_PARAM)));
}

int16_t squad_pick_mission_type(int16_t squadron, uint16_t day, int16_t key) {
  const far_ptr e = mission_or_stop("squad_pick_mission_type", squadron, day, key);
  if (static_cast<int16_t>(far_rd16(far_add(e, SQM_KEY))) != -1) return -1;
  const far_ptr row =
      list_at(make_far(cur_dgroup, LM_SQW_ROWS), static_cast<int16_t>(far_rd16(far_add(e, SQM_PARAM))));
  StackMark mark;
  const uint16_t w = stk_alloc(2u * SQW_WEIGHTS);
  for (uint16_t i = 0; i < static_cast<uint16_t>(SQW_WEIGHTS); ++i)
    ds_wr16(static_cast<uint16_t>(w + 2 * i), static_cast<uint16_t>(static_cast<int8_t>(far_rd8(far_add(row, i)))));
  const int16_t t = rng_pick_weighted(w, SQW_WEIGHTS);
  return int16_t{lin_rd8(LM_SQ_MISSION_TYPES + static_cast<uint16_t>(t))};
}
