// Mission information: one record per area with five dated weight lists,
// the draws the mission generator makes from them, and the table's
// opening and closing.
#include "campaign/mission_info.h"

#include "campaign/campaigns.h"
#include "campaign/counted_stream.h"
#include "campaign/data_files.h"
#include "campaign/dated_list.h"
#include "campaign/lm_stop.h"
#include "campaign/record_table.h"
#include "campaign/shell_rng.h"
#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/mem.h"
#include "dos/error_exits.h"

namespace {

uint16_t mi_handle() { return ds_rd16(LM_MISSINF_HANDLE); }

far_ptr mi_rec_or_stop(int16_t id, uint16_t line) { return table_rec_or_assert(mi_handle(), id, LM_MOD_MISSINF, line); }

// The draws name no line of their own for a missing record.
far_ptr rec_or_fatal(int16_t id, const char* routine) {
  const far_ptr r = table_rec(mi_handle(), id);
  if (r == 0) host_fatal("%s: its report of a missing record (%d) is not ported", routine, id);
  return r;
}

// The keyed element in force on the day (taken whether or not it matched)
// and a draw over its `count` word weights after the day.
int16_t pick(far_ptr rec, uint16_t list_off, uint16_t elem_bytes, int16_t count, uint8_t key, uint16_t day) {
  int16_t found = 0;
  const far_ptr e = keyed_lookup(far_add(rec, list_off), static_cast<uint16_t>(elem_bytes - 1), key, day,
                                 ds_rd16(LM_MISSINF_END_DAY), found);
  StackMark mark;
  const uint16_t w = stk_alloc(2u * static_cast<uint16_t>(count));
  for (int16_t i = 0; i < count; ++i)
    ds_wr16(static_cast<uint16_t>(w + 2 * i), far_rd16(far_add(e, static_cast<uint16_t>(2 + 2 * i))));
  return rng_pick_weighted(w, count);
}

}  // namespace

namespace {

struct MiList {
  uint16_t off, elem_bytes;
};
constexpr MiList MI_LISTS[] = {{MI_TARGET_KINDS, MI_TARGET_KIND_BYTES},
                               {MI_SHIP_ROLES, MI_ROLE_BYTES},
                               {MI_LAND_ROLES, MI_ROLE_BYTES},
                               {MI_ENEMY_SERVICES, MI_ENEMY_BYTES},
                               {MI_GROUND, MI_GROUND_BYTES}};

}  // namespace

// In the file: the area byte, then the five lists, each a u16 count and
// dated elements.
void missinf_read_cb(far_ptr elem) {
  far_wr8(far_add(elem, MI_AREA), emd_read_u8());
  for (const MiList& l : MI_LISTS) list_read(far_add(elem, l.off), l.elem_bytes, list_dated_marker_far());
}

void missinf_free_cb(far_ptr elem) {
  for (const MiList& l : MI_LISTS) list_free(far_add(elem, l.off), 0);
}

// Loads the table once; every call takes the end day of the active
// module again, as that may have changed since.
void missinf_open() {
  if (!ds_rd8(LM_MISSINF_LOADED)) {
    const uint16_t h = table_load(LM_MISSINF_BASE, LM_MISSINF_EXT, MISSINF_REC_BYTES, 0, TL_FAR | TL_ALL, TC_LIST,
                                  make_far(cur_dgroup, LM_MISSINF_LIST), codeptr_far(FA_MISSINF_READ_CB),
                                  codeptr_far(FA_MISSINF_FREE_CB));
    if (h == 0) assert_fail0(LM_MOD_MISSINF, 111);
    // missinf_find counts in a signed byte: more records than it can
    // reach would leave areas unfound.
    if (table_count(h) > MISSINF_MAX_RECORDS) {
      table_free(h);
      assert_fail(LM_MOD_MISSINF, 111, LM_MISSINF_BASE);
    }
    ds_wr16(LM_MISSINF_HANDLE, h);
    ds_wr8(LM_MISSINF_LOADED, 1);
  }
  ds_wr16(LM_MISSINF_END_DAY, enddate_get(module_active(), 1));
}

void missinf_close() {
  if (!ds_rd8(LM_MISSINF_LOADED)) return;
  table_free(mi_handle());
  ds_wr8(LM_MISSINF_LOADED, 0);
}

int16_t missinf_count() { return table_count(mi_handle()); }

int16_t missinf_find(uint8_t area) {
  const int8_t n = static_cast<int8_t>(table_count(mi_handle()));
  for (int16_t i = 0; i < n; ++i)
    if (far_rd8(far_add(mi_rec_or_stop(i, 85), MI_AREA)) == area) return i;
  return -1;
}

uint8_t missinf_area(int16_t id) { return far_rd8(far_add(mi_rec_or_stop(id, 85), MI_AREA)); }

int16_t mi_target_kind(int16_t id, uint8_t key, uint16_t day) {
  return pick(rec_or_fatal(id, "mi_target_kind"), MI_TARGET_KINDS, MI_TARGET_KIND_BYTES, 2, key, day);
}

int16_t mi_role_ships(int16_t id, uint8_t key, uint16_t day) {
  return pick(rec_or_fatal(id, "mi_role_ships"), MI_SHIP_ROLES, MI_ROLE_BYTES, 4, key, day);
}

int16_t mi_role_land(int16_t id, uint8_t key, uint16_t day) {
  return pick(rec_or_fatal(id, "mi_role_land"), MI_LAND_ROLES, MI_ROLE_BYTES, 4, key, day);
}

int16_t mi_enemy_service(int16_t id, uint8_t key, uint16_t day) {
  return pick(rec_or_fatal(id, "mi_enemy_service"), MI_ENEMY_SERVICES, MI_ENEMY_BYTES, 11, key, day);
}

// The first ground element whose day range holds the day, the range of
// each running to the next element's day and the last one's to the end
// day; an element whose range ends on the end day is taken in any case.
void mi_ground_weights(int16_t id, uint16_t day, uint16_t out) {
  const far_ptr list = far_add(rec_or_fatal(id, "mi_ground_weights"), MI_GROUND);
  const uint16_t end = ds_rd16(LM_MISSINF_END_DAY);
  far_ptr cur = list_first(list);
  while (cur != 0) {
    const far_ptr next = lm_list_next(list);
    const uint16_t t = next != 0 ? far_rd16(next) : end;
    if ((far_rd16(cur) <= day && day <= t) || t == end) {
      for (uint16_t i = 0; i < 4; ++i)
        ds_wr8(static_cast<uint16_t>(out + i), far_rd8(far_add(cur, static_cast<uint16_t>(2 + i))));
      return;
    }
    cur = next;
  }
}
