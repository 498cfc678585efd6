// Fuzz kind "ordnance": the input is the ordnance table's module file. The
// table is loaded through its read callback; a load either stops with a
// report (the driver catches it) or gives elements whose every list holds
// 0-5 entries; then every accessor runs over every id and loadout number,
// and what they copy stays inside the callers' five-entry buffers.
#include <cstdint>
#include <string>

#include "campaign/record_table.h"
#include "campaign/stations.h"
#include "common.h"
#include "core/mem.h"
#include "game_tables.h"
#include "kit/kit_lm_stations.h"

namespace {

constexpr uint8_t FGO_GUARD = 0xA5;

void fgo_put_str(uint16_t off, const char* s) {
  for (uint16_t i = 0;; ++i) {
    ds_wr8(static_cast<uint16_t>(off + i), static_cast<uint8_t>(s[i]));
    if (s[i] == 0) break;
  }
}

// Ten buffer bytes, then guard bytes that no accessor may touch.
uint16_t fgo_buffer() {
  const uint16_t b = stk_alloc(2 * ORD_MAX_ENTRIES + 8);
  for (uint16_t i = 0; i < 2 * ORD_MAX_ENTRIES + 8; ++i) ds_wr8(static_cast<uint16_t>(b + i), FGO_GUARD);
  return b;
}
bool fgo_guarded(uint16_t b) {
  for (uint16_t i = 2 * ORD_MAX_ENTRIES; i < 2 * ORD_MAX_ENTRIES + 8; ++i)
    if (ds_rd8(static_cast<uint16_t>(b + i)) != FGO_GUARD) return false;
  return true;
}

}  // namespace

void fuzz_game_tables_ordnance(const uint8_t* data, size_t n) {
  fuzz_game_tables_file(data, n);
  fgo_put_str(LM_ORD_BASE, "ORD");
  fgo_put_str(LM_ORD_EXT, "DAT");
  ds_wr8(LM_ORD_OPEN, 0);
  ord_open();
  StackMark mark;
  const uint16_t q = fgo_buffer(), c = fgo_buffer();
  const int16_t count = ord_count_ids();
  for (int16_t id = 0; id < count; ++id) {
    if (table_rec(ds_rd16(LM_ORD_HANDLE), id) == 0) continue;
    for (int16_t k = -1; k <= 12; ++k) {
      const int16_t entries = ord_n(id, k);
      fuzz_check(entries >= 0 && entries <= ORD_MAX_ENTRIES, "a list of at most five entries");
      ord_items(id, k, q, c);
      ord_has_droptank(id, k);
    }
    fuzz_check(ord_gun_rounds(id, q) <= ORD_MAX_ENTRIES, "at most five guns");
    ord_any_droptank(id);
    fuzz_check(fgo_guarded(q) && fgo_guarded(c), "copies inside the five-entry buffers");
  }
  ord_close();
}

void fuzz_game_tables_ordnance_seeds(const std::string& dir) {
  const std::string file = kit::ord_module_file(kit::lms_ordnance());
  fuzz_write_seed(dir, "ordnance_mini", "", file);
  fuzz_write_seed(dir, "ordnance_empty", "", kit::ord_module_file({}));
}
