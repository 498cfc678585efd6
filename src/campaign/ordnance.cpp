// The ordnance table: each aircraft type's guns and its up to ten weapon
// loadouts, read element by element through a list callback; the ordnance
// names; and the generator's loadout choice for a flight.
#include <string>

#include "campaign/aircraft.h"
#include "campaign/counted_stream.h"
#include "campaign/lm_stop.h"
#include "campaign/record_table.h"
#include "campaign/record_table_internal.h"
#include "campaign/shell_rng.h"
#include "campaign/shell_util.h"
#include "campaign/stations.h"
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

// The ordnance routines' assertions: their module text is not ported.
constexpr uint16_t ORDN_LINE_NOT_LOADED = 106;
constexpr uint16_t ORDN_LINE_MISSING = 148;  // ord_n, ord_pick, ord_has_droptank, ord_any_droptank
constexpr uint16_t LINE_ITEMS = 168;
constexpr uint16_t LINE_GUN_ROUNDS = 192;
constexpr uint16_t LINE_NAMES_TWICE = 414;
constexpr uint16_t LINE_NAMES_NOT_LOADABLE = 424;
constexpr uint16_t ORDN_LINE_NAME = 435;
constexpr uint16_t LINE_PLURAL = 447;

uint16_t ordn_handle() { return ds_rd16(LM_ORD_HANDLE); }

far_ptr ordn_rec_or_stop(int16_t aircraft, const char* routine, uint16_t line) {
  return table_rec_or_stop(ordn_handle(), aircraft, routine, line);
}

// Entries of list k (0 = guns, 1-10 = loadouts). A loadout number outside
// 0-10 (the loadout choice adds 1 to a byte of its table) names no list
// of the element: it has no entries.
int16_t count_of(far_ptr rec, int16_t k) {
  if (k < 0 || k >= ORD_LISTS) return 0;
  return static_cast<int16_t>(far_rd16(far_add(rec, ORD_COUNTS + 2u * static_cast<uint16_t>(k))));
}
far_ptr block_of(far_ptr rec, int16_t k) { return far_rd32(far_add(rec, ORD_BLOCKS + 4u * static_cast<uint16_t>(k))); }
far_ptr entry(far_ptr block, int16_t i) { return far_add(block, uint32_t{ORD_ENTRY_BYTES} * static_cast<uint16_t>(i)); }

bool has_droptank(far_ptr rec, int16_t k) {
  const int16_t n = count_of(rec, k);
  for (int16_t i = 0; i < n; ++i)
    if (static_cast<int16_t>(far_rd16(far_add(entry(block_of(rec, k), i), ORDE_CODE))) == ORD_CODE_DROPTANK) return true;
  return false;
}

// The callers copy a gun or loadout list into five-entry buffers: an
// element that lists more (or a negative count) is refused with its file.
void refuse_long_lists(uint16_t h) {
  const int16_t count = table_count(h);
  for (int16_t id = 0; id < count; ++id) {
    const far_ptr r = table_rec(h, id);
    if (r == 0) continue;
    for (int16_t k = 0; k < ORD_LISTS; ++k) {
      const int16_t n = count_of(r, k);
      if (n >= 0 && n <= ORD_MAX_ENTRIES) continue;
      const std::string what = "aircraft type " + std::to_string(id) + " lists " + std::to_string(n) +
                               (k == 0 ? " guns" : " items in loadout " + std::to_string(k)) + " (at most " +
                               std::to_string(ORD_MAX_ENTRIES) + ")";
      table_refuse_id(h, id, what);
    }
  }
}

[[maybe_unused]] const int station_codeptrs_registered = station_codeptrs();

}  // namespace

int station_codeptrs() {
  codeptr_register(PROG_LM, FA_ORD_READ_CB, codeptr_thunk<ord_read_cb>);
  codeptr_register(PROG_LM, FA_ORD_FREE_CB, codeptr_thunk<ord_free_cb>);
  return 2;
}

// Stored: the first word, the gun count and three words per gun, then for
// each loadout its count and two words per item. A list longer than the
// callers' buffers is skipped here (no block) and refused by ord_open
// once the table is read, when its file can be named.
void ord_read_cb(far_ptr element) {
  for (uint16_t i = 0; i < ORD_ELEMENT_BYTES; ++i) far_wr8(far_add(element, i), 0);
  StackMark mark;
  const uint16_t word = stk_alloc(2);
  emd_read(word, 2, 1);
  far_wr16(far_add(element, ORD_FIRST), ds_rd16(word));
  for (int16_t k = 0; k < ORD_LISTS; ++k) {
    emd_read(word, 2, 1);
    const uint16_t n = ds_rd16(word);
    far_wr16(far_add(element, ORD_COUNTS + 2u * static_cast<uint16_t>(k)), n);
    const uint16_t words = k == 0 ? 3 : 2;
    if (n == 0) continue;
    if (n > static_cast<uint16_t>(ORD_MAX_ENTRIES)) {
      // Read past the entries so that the stream stays in step; a count
      // beyond the file is the stream's own report.
      if (uint32_t{n} * words * 2 > ds_rd16(LM_EMD_REMAINING)) assert_fail0(LM_MOD_STREAM, 32);
      for (uint32_t i = 0; i < uint32_t{n} * words; ++i) emd_read(word, 2, 1);
      continue;
    }
    const far_ptr block = xfarmalloc(uint32_t{n} * ORD_ENTRY_BYTES);
    far_wr32(far_add(element, ORD_BLOCKS + 4u * static_cast<uint16_t>(k)), block);
    for (uint16_t i = 0; i < n; ++i) emd_read_far(entry(block, static_cast<int16_t>(i)), 2, words);
  }
}

void ord_free_cb(far_ptr element) {
  for (int16_t k = 0; k < ORD_LISTS; ++k) {
    const far_ptr slot = far_add(element, ORD_BLOCKS + 4u * static_cast<uint16_t>(k));
    const far_ptr block = far_rd32(slot);
    if (block != 0) xfarfree(block);
    far_wr32(slot, 0);
  }
}

void ord_open() {
  if (ds_rd8(LM_ORD_OPEN) != 0) return;
  const uint16_t h =
      table_load(LM_ORD_BASE, LM_ORD_EXT, ORD_ELEMENT_BYTES, ORD_ID_BLOCK, TL_FAR | TL_ALL, TC_LIST,
                 make_far(cur_dgroup, LM_ORD_LIST), codeptr_far(FA_ORD_READ_CB), codeptr_far(FA_ORD_FREE_CB));
  if (h == 0) lm_stop_unported("ord_open", ORDN_LINE_NOT_LOADED);
  refuse_long_lists(h);
  ds_wr16(LM_ORD_HANDLE, h);
  ds_wr16(LM_ORD_COUNT, static_cast<uint16_t>(table_count(h)));
  ds_wr8(LM_ORD_OPEN, 1);
}

namespace {

// ord_close is the mains' entry of the service table: handed down here.
void ord_close_table() {
  if (ds_rd8(LM_ORD_OPEN) != 0) table_free(ordn_handle());
  ds_wr8(LM_ORD_OPEN, 0);
}

[[maybe_unused]] const bool ord_services = [] {
  shell_services t = shell_services_set({});
  t.ord_close = ord_close_table;
  shell_services_set(t);
  return true;
}();

}  // namespace

int16_t ord_count_ids() { return static_cast<int16_t>(ds_rd16(LM_ORD_COUNT)); }

int16_t ord_n(int16_t aircraft, int16_t loadout) {
  return count_of(ordn_rec_or_stop(aircraft, "ord_n", ORDN_LINE_MISSING), loadout);
}

void ord_items(int16_t aircraft, int16_t loadout, uint16_t quantities_out, uint16_t codes_out) {
  const far_ptr r = ordn_rec_or_stop(aircraft, "ord_items", LINE_ITEMS);
  const int16_t n = count_of(r, loadout);
  for (int16_t i = 0; i < n; ++i) {
    const far_ptr e = entry(block_of(r, loadout), i);
    ds_wr16(static_cast<uint16_t>(quantities_out + 2 * i), far_rd16(far_add(e, ORDE_QUANTITY)));
    ds_wr16(static_cast<uint16_t>(codes_out + 2 * i), far_rd16(far_add(e, ORDE_CODE)));
  }
}

int16_t ord_gun_rounds(int16_t aircraft, uint16_t rounds_out) {
  const far_ptr r = ordn_rec_or_stop(aircraft, "ord_gun_rounds", LINE_GUN_ROUNDS);
  const int16_t n = count_of(r, 0);
  for (int16_t i = 0; i < n; ++i)
    ds_wr16(static_cast<uint16_t>(rounds_out + 2 * i), far_rd16(far_add(entry(block_of(r, 0), i), ORDE_ROUNDS)));
  return n;
}

int16_t ord_has_droptank(int16_t aircraft, int16_t loadout) {
  return has_droptank(ordn_rec_or_stop(aircraft, "ord_has_droptank", ORDN_LINE_MISSING), loadout) ? 1 : 0;
}

int16_t ord_any_droptank(int16_t aircraft) {
  const far_ptr r = ordn_rec_or_stop(aircraft, "ord_any_droptank", ORDN_LINE_MISSING);
  for (int16_t k = 1; k < ORD_LISTS; ++k)
    if (has_droptank(r, k)) return 1;
  return 0;
}

int16_t ord_pick(int16_t mission_type, int8_t aircraft, uint8_t long_range, int16_t side) {
  const int16_t ac = aircraft;
  StackMark mark;
  const uint16_t weights = stk_alloc(6);
  const uint16_t tried = stk_alloc(4);
  const uint16_t quantities = stk_alloc(2 * ORD_MAX_ENTRIES);
  const uint16_t codes = stk_alloc(2 * ORD_MAX_ENTRIES);
  for (uint16_t i = 0; i < 3; ++i) {
    ds_wr16(static_cast<uint16_t>(weights + 2 * i), ds_rd16(static_cast<uint16_t>(LM_ORD_WEIGHTS + 2 * i)));
    ds_wr8(static_cast<uint16_t>(tried + i), ds_rd8(static_cast<uint16_t>(LM_ORD_TRIED + i)));
  }
  // Cleared once: a loadout without entries leaves what the attempt
  // before it copied.
  ds_wr16(quantities, 0);
  for (uint16_t i = 0; i < ORD_MAX_ENTRIES; ++i) ds_wr16(static_cast<uint16_t>(codes + 2 * i), 0);
  ordn_rec_or_stop(ac, "ord_pick", ORDN_LINE_MISSING);

  const auto cls = static_cast<int8_t>(ac_class(ac));
  const uint8_t byte =
      ds_rd8(static_cast<uint16_t>(LM_ORD_VARIANTS + 3u * static_cast<uint16_t>(mission_type) + static_cast<uint16_t>(side)));
  uint16_t v = byte;
  switch (byte) {
    case 0:
    case 3: v = 0; break;
    case 1: v = 1; break;
    case 2: v = 2; break;
    case 4: v = static_cast<int8_t>(ds_rd8(LM_FLIGHT_S2_TARGET_KIND)) == 1 ? 2 : 1; break;
    case 5: v = static_cast<int8_t>(ds_rd8(LM_FLIGHT_S1_TARGET_KIND)) == 1 ? 2 : 1; break;
    default: break;
  }

  int16_t k = rng_pick_weighted(weights, 3);
  int16_t result = 0;
  for (;;) {
    ds_wr8(static_cast<uint16_t>(tried + k), 1);
    const uint16_t word_at = static_cast<uint16_t>(
        LM_ORD_LOADOUTS + 2u * (12u * static_cast<uint16_t>(int16_t{cls}) + 3u * v + static_cast<uint16_t>(k)));
    const auto loadout = static_cast<int16_t>(ds_rd8(word_at) + 1);
    result = loadout;
    ord_items(ac, loadout, quantities, codes);
    const bool usable = static_cast<int16_t>(ds_rd16(quantities)) > 0 ||
                        static_cast<int16_t>(ds_rd16(codes)) == ORD_CODE_AVAILABLE;
    if (usable) {
      if (long_range == 0) return loadout;
      const int16_t ranged = loadout == 1 ? 8 : loadout == 5 ? 9 : loadout == 6 ? 10 : loadout;
      result = ranged;
      ord_items(ac, ranged, quantities, codes);
      const int16_t n = ord_n(ac, ranged);
      for (int16_t i = 0; i < n; ++i)
        if (static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(codes + 2 * i))) == ORD_CODE_DROPTANK) return ranged;
    }
    if (ds_rd8(static_cast<uint16_t>(tried + 1)) == 0)
      k = ds_rd8(static_cast<uint16_t>(tried + 2)) == 0 ? 2 : 1;
    else if (ds_rd8(static_cast<uint16_t>(tried + 2)) == 0)
      k = 2;
    else if (ds_rd8(tried) == 0)
      k = 0;
    else
      break;
  }
  return result;
}

void ordtxt_open() {
  if (ds_rd16(LM_ORDTXT_HANDLE) != 0) lm_stop_unported("ordtxt_open", LINE_NAMES_TWICE);
  const uint16_t h = table_load(LM_ORDTXT_BASE, LM_ORDTXT_EXT, ORDTXT_REC_BYTES, ORDTXT_ID_BLOCK, TL_FAR | TL_ONE,
                                TC_RAW | TC_TEXTS, 0, 0, 0);
  if (h == 0) lm_stop_unported("ordtxt_open", LINE_NAMES_NOT_LOADABLE);
  ds_wr16(LM_ORDTXT_HANDLE, h);
}

void ordtxt_close() {
  const uint16_t h = ds_rd16(LM_ORDTXT_HANDLE);
  if (h != 0) table_free(h);
  ds_wr16(LM_ORDTXT_HANDLE, 0);
}

far_ptr ordtxt_name(int16_t item) {
  const uint16_t h = ds_rd16(LM_ORDTXT_HANDLE);
  if (h == 0) lm_stop_unported("ordtxt_name", ORDN_LINE_NAME);
  return extdb_text(h, item);
}

// The plural follows the singular name's NUL.
far_ptr ordtxt_plural(int16_t item) {
  const uint16_t h = ds_rd16(LM_ORDTXT_HANDLE);
  if (h == 0) lm_stop_unported("ordtxt_plural", LINE_PLURAL);
  far_ptr p = extdb_text(h, item);
  if (p == 0) return 0;
  for (uint32_t n = 0; n < 0x10000 && far_rd8(p) != 0; ++n) p = far_add(p, 1);
  return far_add(p, 1);
}
