// The ship-area table: its element reader, the category draw for an
// attacking aircraft class and the convoy choice of a side, falling back
// through the other categories.
#include "campaign/ship_areas.h"

#include "campaign/counted_stream.h"
#include "campaign/data_files.h"
#include "campaign/dated_list.h"
#include "campaign/lm_stop.h"
#include "campaign/record_table.h"
#include "campaign/shell_rng.h"
#include "campaign/shell_util.h"
#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/mem.h"

namespace {

// The ship routines' assertions: their module text is not ported.
constexpr uint16_t SA_LINE_NOT_LOADED = 400;
constexpr uint16_t LINE_AREA = 437;
constexpr uint16_t LINE_KIND = 453;
constexpr uint16_t LINE_PICK_CLASS = 470;
constexpr uint16_t LINE_CLASS_RANGE = 487;
constexpr uint16_t LINE_CONVOYS = 509;

far_ptr sa_rec_or_stop(int16_t record, const char* routine, uint16_t line) {
  return table_rec_or_stop(ds_rd16(LM_SHIP_HANDLE), record, routine, line);
}

far_ptr weights_list(far_ptr element, int k) { return far_add(element, SA_CLASS_WEIGHTS + 10u * static_cast<uint16_t>(k)); }
far_ptr convoys_list(far_ptr element, int k) { return far_add(element, SA_CONVOYS + 10u * static_cast<uint16_t>(k)); }

// One draw over the three signed weights of the element in force on the
// day. A day before the list's first element (or an empty list) has no
// element: that stops here rather than reading weights through a null
// pointer.
int16_t pick_class(far_ptr element, int k, uint16_t day) {
  const far_ptr e = list_find_dated(weights_list(element, k), day);
  if (e == 0)
    host_fatal("ship_class_w%d: no category weights of area %u, service %u are in force on day %u", k,
               far_rd8(far_add(element, SA_AREA)), far_rd8(far_add(element, SA_SERVICE)), day);
  StackMark mark;
  const uint16_t w = stk_alloc(6);
  for (uint16_t i = 0; i < 3; ++i)
    ds_wr16(static_cast<uint16_t>(w + 2 * i),
            static_cast<uint16_t>(static_cast<int16_t>(static_cast<int8_t>(far_rd8(far_add(e, SAW_WEIGHTS + i))))));
  return rng_pick_weighted(w, 3);
}

// The convoy-choice element of the side key in force on the day, up to the
// active module's end day for the last one.
int16_t convoys_of(far_ptr element, int k, uint8_t side_key, uint16_t day, uint16_t dest) {
  int16_t found = 0;
  const far_ptr e = keyed_lookup(convoys_list(element, k), SAC_KEY, side_key, day, ds_rd16(LM_SHIP_END_DAY), found);
  if (found == 0) return 0;
  for (uint16_t i = 0; i < 3; ++i) ds_wr8(static_cast<uint16_t>(dest + i), far_rd8(far_add(e, SAC_IDS + i)));
  return 1;
}

}  // namespace

// Stored: the area and service bytes, then the three category-weight lists
// and the three convoy-choice lists, each a count and dated elements.
void ship_read_cb(far_ptr element) {
  far_wr8(far_add(element, SA_AREA), emd_read_u8());
  far_wr8(far_add(element, SA_SERVICE), emd_read_u8());
  for (int k = 0; k < 3; ++k) list_read(weights_list(element, k), SA_WEIGHT_ELEM_BYTES, list_dated_marker_far());
  for (int k = 0; k < 3; ++k) list_read(convoys_list(element, k), SA_CONVOY_ELEM_BYTES, list_dated_marker_far());
}

void ship_free_cb(far_ptr element) {
  for (int k = 0; k < 3; ++k) list_free(weights_list(element, k), 0);
  for (int k = 0; k < 3; ++k) list_free(convoys_list(element, k), 0);
}

// Loads the table once; every call takes the active module's end day
// again.
void ship_open() {
  if (ds_rd8(LM_SHIP_OPEN) == 0) {
    const uint16_t h = table_load(LM_SHIP_BASE, LM_SHIP_EXT, SHIP_AREA_REC_BYTES, SHIP_AREA_ID_BLOCK, TL_FAR | TL_ALL,
                                  TC_LIST, make_far(cur_dgroup, LM_SHIP_LIST), codeptr_far(FA_SHIP_READ_CB),
                                  codeptr_far(FA_SHIP_FREE_CB));
    if (h == 0) lm_stop_unported("ship_open", SA_LINE_NOT_LOADED);
    ds_wr16(LM_SHIP_HANDLE, h);
    ds_wr8(LM_SHIP_OPEN, 1);
  }
  ds_wr16(LM_SHIP_END_DAY, enddate_get(module_active(), 1));
}

void ship_close() {
  if (ds_rd8(LM_SHIP_OPEN) != 0) table_free(ds_rd16(LM_SHIP_HANDLE));
  ds_wr8(LM_SHIP_OPEN, 0);
}

int16_t ship_count() { return table_count(ds_rd16(LM_SHIP_HANDLE)); }

uint8_t ship_area(int16_t record) { return far_rd8(far_add(sa_rec_or_stop(record, "ship_area", LINE_AREA), SA_AREA)); }

uint8_t ship_kind(int16_t record) { return far_rd8(far_add(sa_rec_or_stop(record, "ship_kind", LINE_KIND), SA_SERVICE)); }

int16_t ship_class_w0(far_ptr element, uint16_t day) { return pick_class(element, 0, day); }
int16_t ship_class_w1(far_ptr element, uint16_t day) { return pick_class(element, 1, day); }
int16_t ship_class_w2(far_ptr element, uint16_t day) { return pick_class(element, 2, day); }

int16_t ship_pick_class(int16_t record, int8_t aircraft_class, uint16_t day) {
  const far_ptr r = sa_rec_or_stop(record, "ship_pick_class", LINE_PICK_CLASS);
  if (aircraft_class < 0) return -1;
  switch (aircraft_class) {
    case 0: return ship_class_w0(r, day);
    case 1: return ship_class_w1(r, day);
    case 2: return ship_class_w2(r, day);
    default: lm_stop_unported("ship_pick_class", LINE_CLASS_RANGE);
  }
}

int16_t ship_convoys_s0(far_ptr element, uint8_t side_key, uint16_t day, uint16_t dest) {
  return convoys_of(element, 0, side_key, day, dest);
}
int16_t ship_convoys_s1(far_ptr element, uint8_t side_key, uint16_t day, uint16_t dest) {
  return convoys_of(element, 1, side_key, day, dest);
}
int16_t ship_convoys_s2(far_ptr element, uint8_t side_key, uint16_t day, uint16_t dest) {
  return convoys_of(element, 2, side_key, day, dest);
}

// Tries the category asked for, then the others: after 0 the order is 0,
// 2, 1; after 1 it is 1, 2, 0; after 2 it is 2, 1, 0.
int16_t ship_convoys(int16_t record, int8_t category, uint8_t side_key, uint16_t day, uint16_t dest) {
  uint8_t tried[3];
  for (uint16_t i = 0; i < 3; ++i) tried[i] = ds_rd8(static_cast<uint16_t>(LM_SHIP_TRIED + i));
  const far_ptr r = sa_rec_or_stop(record, "ship_convoys", LINE_CONVOYS);
  int16_t t = category;
  for (;;) {
    int16_t hit = 0;
    switch (t) {
      case 0: hit = ship_convoys_s0(r, side_key, day, dest); break;
      case 1: hit = ship_convoys_s1(r, side_key, day, dest); break;
      case 2: hit = ship_convoys_s2(r, side_key, day, dest); break;
      default: return -1;
    }
    if (hit != 0) return t;
    tried[t] = 1;
    if (tried[1] == 0)
      t = tried[2] != 0 ? 1 : 2;
    else if (tried[2] == 0)
      t = 2;
    else if (tried[0] == 0)
      t = 0;
    else
      return -1;
  }
}
