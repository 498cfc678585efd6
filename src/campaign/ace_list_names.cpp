// The names of the ace pick lists' rows: a fixed row's string from the
// shell's string table, or the ace's full name, copied into the string
// ring. Apart from the lists themselves, as they need the string files.
#include "campaign/ace_lists.h"

#include "campaign/aces.h"
#include "campaign/string_tables.h"
#include "campaign/value_io.h"
#include "core/host/host.h"
#include "core/mem.h"

namespace {

uint16_t row_word(uint16_t base, int16_t slot, int16_t row) {
  return static_cast<uint16_t>(base + ACELIST_SLOT_BYTES * static_cast<uint16_t>(slot) + 2u * static_cast<uint16_t>(row));
}

// The n-th enabled row of the slot counted from row 0, or -1.
int16_t nth_enabled(int16_t slot, int16_t n) {
  auto rows = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(LM_ACELIST_COUNTS + 2u * static_cast<uint16_t>(slot))));
  if (rows > ACELIST_ROWS) rows = ACELIST_ROWS;
  int16_t seen = 0;
  for (int16_t r = 0; r < rows; ++r) {
    if (ds_rd16(row_word(LM_ACELIST_ENABLED, slot, r)) == 0) continue;
    if (seen == n) return r;
    ++seen;
  }
  return -1;
}

far_ptr ring_copy(far_ptr s) { return s == 0 ? 0 : strpool_copy(s); }

}  // namespace

far_ptr acelist_name(int16_t row) {
  const int16_t v = acelist_id(row);
  if (ds_rd8(LM_ACELIST_FIXED) != 0 && row < ACELIST_FIXED_ROWS) return ring_copy(strings_get(0, v));
  return ring_copy(ace_name(v));
}

far_ptr acelist_row_name(int16_t n) {
  const auto slot = static_cast<int8_t>(ds_rd8(LM_ACELIST_SLOT));
  if (slot < 0 || slot >= ACELIST_SLOTS) host_fatal("acelist_row_name: %d is not an ace pick-list slot", slot);
  const int16_t r = nth_enabled(slot, n);
  if (r < 0) host_fatal("acelist_row_name: the ace pick list has no enabled row %d", n);
  const auto v = static_cast<int16_t>(ds_rd16(row_word(LM_ACELIST_VALUES, slot, r)));
  if (ds_rd8(LM_ACELIST_FIXED) != 0 && r < ACELIST_FIXED_ROWS)
    return ring_copy(strings_get(0, static_cast<int16_t>(v + ACELIST_ROW_NAME_FIRST)));
  return ring_copy(ace_name(v));
}
