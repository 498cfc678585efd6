// Fuzz kind "ships": the input's first byte picks the table (its value
// modulo 3: convoys, ship areas, formations), the rest is that table's
// module file. The table loads through its callbacks (or stops with a
// report); every element and list it holds lies inside a heap block; every
// accessor runs over every id (and for the ship areas every class,
// category and side key over a sweep of days), copies stay inside their
// buffers, and closing the table gives every block back.
#include <cstdint>
#include <string>

#include "campaign/convoys.h"
#include "campaign/data_files.h"
#include "campaign/dated_list.h"
#include "campaign/formations.h"
#include "campaign/record_table.h"
#include "campaign/ship_areas.h"
#include "common.h"
#include "core/mem.h"
#include "game_tables.h"
#include "kit/kit_bytes.h"
#include "kit/kit_lm_ships.h"

namespace {

constexpr uint8_t FGS_GUARD = 0x5A;
constexpr uint16_t FGS_END_DAY = 30000;

void fgs_put_str(uint16_t off, const char* s) {
  for (uint16_t i = 0;; ++i) {
    ds_wr8(static_cast<uint16_t>(off + i), static_cast<uint8_t>(s[i]));
    if (s[i] == 0) break;
  }
}

// n buffer bytes, then guard bytes that no accessor may touch.
uint16_t fgs_buffer(uint16_t n) {
  const uint16_t b = stk_alloc(n + 8u);
  for (uint16_t i = 0; i < n + 8u; ++i) ds_wr8(static_cast<uint16_t>(b + i), FGS_GUARD);
  return b;
}
bool fgs_guarded(uint16_t b, uint16_t n) {
  for (uint16_t i = n; i < n + 8u; ++i)
    if (ds_rd8(static_cast<uint16_t>(b + i)) != FGS_GUARD) return false;
  return true;
}

void fgs_list_in_blocks(far_ptr list) {
  const uint16_t count = far_rd16(far_add(list, DL_COUNT));
  if (count == 0) return;
  const uint32_t bytes = uint32_t{count} * far_rd16(far_add(list, DL_SIZE));
  fuzz_check(fuzz_game_tables_in_block(far_rd32(far_add(list, DL_ELEMS)), bytes), "a list's elements inside a block");
}

const uint16_t FGS_DAYS[] = {0, 1, 100, 12000, 15000, 15623, 16000, 20000, FGS_END_DAY, FGS_END_DAY + 1, 65535};

void fgs_convoys() {
  convoy_open();
  StackMark mark;
  const uint16_t dest = fgs_buffer(CONVOY_REC_BYTES);
  const int16_t count = convoy_count();
  for (int16_t id = 0; id < count; ++id) {
    if (table_rec(ds_rd16(LM_CONVOY_HANDLE), id) == 0) continue;
    convoy_get(make_far(cur_dgroup, dest), id);
    convoy_weight(id);
    fuzz_check(fgs_guarded(dest, CONVOY_REC_BYTES), "a convoy copy inside its 13 bytes");
  }
  convoy_close();
}

void fgs_ship_areas() {
  ship_open();
  fuzz_check(ds_rd16(LM_SHIP_END_DAY) == FGS_END_DAY, "the end day of the active module");
  StackMark mark;
  const uint16_t dest = fgs_buffer(3);
  const int16_t count = ship_count();
  for (int16_t id = 0; id < count; ++id) {
    const far_ptr r = table_rec(ds_rd16(LM_SHIP_HANDLE), id);
    if (r == 0) continue;
    fuzz_check(fuzz_game_tables_in_block(r, SHIP_AREA_REC_BYTES), "an element inside its block");
    for (uint16_t k = 0; k < 6; ++k) fgs_list_in_blocks(far_add(r, SA_CLASS_WEIGHTS + 10u * k));
    ship_area(id);
    ship_kind(id);
    fuzz_check(ship_pick_class(id, -1, 0) == -1, "no category for a negative class");
    for (const uint16_t day : FGS_DAYS) {
      for (int8_t c = 0; c < 3; ++c) {
        // A day with no weights in force stops (checked by the tests).
        if (list_find_dated(far_add(r, SA_CLASS_WEIGHTS + 10u * static_cast<uint16_t>(c)), day) == 0) continue;
        const int16_t k = ship_pick_class(id, c, day);
        fuzz_check(k >= 0 && k <= 2, "a category 0-2");
      }
      for (int8_t t = -1; t <= 3; ++t)
        for (uint8_t key = 0; key < 4; ++key) {
          const int16_t got = ship_convoys(id, t, key, day, dest);
          fuzz_check(got >= -1 && got <= 2 && (got == -1 || (t >= 0 && t <= 2)), "a category 0-2 or -1");
          fuzz_check(fgs_guarded(dest, 3), "convoy ids inside their 3 bytes");
        }
    }
  }
  ship_close();
}

void fgs_formations() {
  form_open();
  StackMark mark;
  constexpr uint16_t MAX_POSITIONS = 256;
  const uint16_t positions = fgs_buffer(MAX_POSITIONS), n = fgs_buffer(1);
  const int16_t count = form_count();
  for (int16_t id = 0; id < count; ++id) {
    const far_ptr r = table_rec(ds_rd16(LM_FORM_HANDLE), id);
    if (r == 0) continue;
    fuzz_check(fuzz_game_tables_in_block(r, FORMATION_REC_BYTES), "a record inside its block");
    const far_ptr layouts = far_add(r, FMR_LAYOUTS);
    fgs_list_in_blocks(layouts);
    for (uint16_t i = 0; i < far_rd16(far_add(layouts, DL_COUNT)); ++i) {
      const far_ptr e = far_add(far_rd32(far_add(layouts, DL_ELEMS)), uint32_t{i} * FORM_LAYOUT_BYTES);
      fgs_list_in_blocks(far_add(e, FML_POSITIONS));
      fuzz_check(far_rd16(far_add(e, FML_POSITIONS + DL_COUNT)) <= FORM_MAX_POSITIONS, "a layout the users can hold");
    }
    const far_ptr name = form_name(id);
    fuzz_check(name == 0 || fuzz_game_tables_in_block(name, 1), "a name inside the text block");
    // The positions go to a buffer of the preflight screen's size: the
    // open refused every layout longer than it holds.
    for (uint16_t kind = 0; kind < 10; ++kind) {
      form_layout(id, static_cast<uint8_t>(kind), positions, n);
      fuzz_check(fgs_guarded(positions, MAX_POSITIONS) && fgs_guarded(n, 1), "positions inside their buffers");
    }
  }
  form_close();
}

}  // namespace

void fuzz_game_tables_ships(const uint8_t* data, size_t n) {
  const uint8_t table = n > 0 ? data[0] % 3 : 0;
  fuzz_game_tables_file(n > 0 ? data + 1 : data, n > 0 ? n - 1 : 0);
  fgs_put_str(LM_CONVOY_BASE, "CONVOY");
  fgs_put_str(LM_CONVOY_EXT, "DAT");
  fgs_put_str(LM_SHIP_BASE, "SHIP");
  fgs_put_str(LM_SHIP_EXT, "DAT");
  fgs_put_str(LM_FORM_BASE, "FORM");
  fgs_put_str(LM_FORM_EXT, "DAT");
  fgs_put_str(LM_ENDDATE_BASE, "KEND");
  fgs_put_str(LM_ENDDATE_EXT, "DAT");
  std::string end;
  kit::push16(end, FGS_END_DAY);
  fuzz_game_tables_named_file("KEND0.DAT", end);
  if (table == 0) fgs_convoys();
  if (table == 1) fgs_ship_areas();
  if (table == 2) fgs_formations();
}

void fuzz_game_tables_ships_seeds(const std::string& dir) {
  fuzz_write_seed(dir, "ships_convoys", std::string(1, '\0'), kit::convoy_module_file(kit::lmsh_convoys()));
  fuzz_write_seed(dir, "ships_areas", std::string(1, '\1'), kit::ship_area_module_file(kit::lmsh_ship_areas()));
  const auto fs = kit::lmsh_formations();
  fuzz_write_seed(dir, "ships_formations", std::string(1, '\2'), kit::formation_module_file(fs[0]));
  fuzz_write_seed(dir, "ships_formations_2", std::string(1, '\2'), kit::formation_module_file(fs[2]));
}
