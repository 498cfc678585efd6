// The ace pick lists: building a slot from the ace table (a successor takes
// its predecessor's place, most kills first), the enabled rows and their
// codes. The rows' names are in ace_list_names.cpp.
#include "campaign/ace_lists.h"

#include "campaign/aces.h"
#include "campaign/record_table.h"
#include "campaign/service_side.h"
#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/mem.h"
#include "dos/rtl_stdlib.h"

namespace {

// Rows are words and a slot is 140 bytes, so slot 1, row 3 lies 140 + 6 = 146 bytes past base.
// Nothing is checked here: callers must pass a slot and row already in range.
uint16_t word_at(uint16_t base, int16_t slot, int16_t row) {
  return static_cast<uint16_t>(base + ACELIST_SLOT_BYTES * static_cast<uint16_t>(slot) + 2u * static_cast<uint16_t>(row));
}
uint16_t count_at(int16_t slot) { return static_cast<uint16_t>(LM_ACELIST_COUNTS + 2u * static_cast<uint16_t>(slot)); }

// A slot outside the two would put the rows over the shell's other data.
int16_t checked_slot(const char* routine, int16_t slot) {
  if (slot < 0 || slot >= ACELIST_SLOTS) host_fatal("%s: %d is not an ace pick-list slot", routine, slot);
  return slot;
}
int16_t current_slot(const char* routine) {
  // The byte is sign-extended, so a stored 0xFF reads as -1 and stops the program here.
  return checked_slot(routine, static_cast<int8_t>(ds_rd8(LM_ACELIST_SLOT)));
}

// The slot's row count, taken no further than the slot's 70 rows.
int16_t rows_of(int16_t slot) {
  const auto n = static_cast<int16_t>(ds_rd16(count_at(slot)));
  return n < 0 ? int16_t{0} : n > ACELIST_ROWS ? ACELIST_ROWS : n;
}
bool enabled(int16_t slot, int16_t row) { return ds_rd16(word_at(LM_ACELIST_ENABLED, slot, row)) != 0; }
int16_t value(int16_t slot, int16_t row) { return static_cast<int16_t>(ds_rd16(word_at(LM_ACELIST_VALUES, slot, row))); }

}  // namespace

// Fills both arrays of one slot but does not make it the current one; acelist_select does that.
// The ids are gathered and sorted in a stack array first, so the fixed rows stay out of the sort.
// The ace table must be open.
void acelist_build(int16_t service, int16_t slot, uint8_t fixed_rows, uint8_t exact_service) {
  checked_slot("acelist_build", slot);
  const uint8_t side = service_side(static_cast<int8_t>(service));
  StackMark mark;
  const uint16_t work = stk_alloc(ACELIST_SLOT_BYTES);
  for (int16_t r = 0; r < ACELIST_ROWS; ++r) {
    ds_wr16(word_at(LM_ACELIST_VALUES, slot, r), 0);
    // All 70 rows are enabled and zeroed, even those past the final count; acelist_code relies on
    // this when it lands on the row after the list.
    ds_wr16(word_at(LM_ACELIST_ENABLED, slot, r), ACELIST_ENABLED_WORD);
    ds_wr16(static_cast<uint16_t>(work + 2 * r), 0);
  }
  uint16_t rows = 0;
  if (fixed_rows != 0) {
    rows = ACELIST_FIXED_ROWS;
    for (int16_t r = 0; r < ACELIST_FIXED_ROWS; ++r) ds_wr16(word_at(LM_ACELIST_VALUES, slot, r), static_cast<uint16_t>(r));
  }
  // One flag serves both slots, so the latest build sets it for either.
  ds_wr8(LM_ACELIST_FIXED, fixed_rows);

  const uint16_t h = ds_rd16(LM_ACE_HANDLE);
  const auto ids = static_cast<int8_t>(static_cast<uint8_t>(table_count(h)));
  // ace_has_successor takes its loop limit from this byte.
  ds_wr8(LM_ACE_ID_COUNT, static_cast<uint8_t>(ids));
  uint16_t n = 0;
  for (int16_t i = 0; i < ids; ++i) {
    const far_ptr r = table_rec(h, i);
    if (r == 0) continue;
    const uint8_t svc = far_rd8(far_add(r, ACE_SERVICE));
    if (service_side(static_cast<int8_t>(svc)) != side) continue;
    if (exact_service != 0 && svc != static_cast<uint8_t>(service)) continue;
    const auto link = static_cast<int16_t>(far_rd16(far_add(r, ACE_LINK)));
    bool replaced = false;
    // Only ids already gathered are searched. If ace 5 links to ace 2, [2] becomes [5], and a
    // later ace 7 linking to 5 makes it [7]. A link of -1 skips the search.
    for (uint16_t k = 0; link != -1 && k < n && !replaced; ++k) {
      if (static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(work + 2 * k))) != link) continue;
      ds_wr16(static_cast<uint16_t>(work + 2 * k), static_cast<uint16_t>(i));
      replaced = true;
    }
    if (replaced) continue;
    // ace_open refuses a table with more aces of a side than the rows hold.
    if (rows + n >= static_cast<uint16_t>(ACELIST_ROWS)) host_fatal("acelist_build: more aces than the pick list's rows");
    ds_wr16(static_cast<uint16_t>(work + 2 * n), static_cast<uint16_t>(i));
    ++n;
  }
  ds_wr16(count_at(slot), static_cast<uint16_t>(rows + n));
  // The comparison reads each id through a data-segment offset, which is why the work array holds
  // bare ids. Sorting after the replacements ranks a successor by its own kills.
  if (n > 1) rtl_qsort(work, n, 2, codeptr_far(FA_ACE_CMP_KILLS));
  for (uint16_t k = 0; k < n; ++k)
    ds_wr16(word_at(LM_ACELIST_VALUES, slot, static_cast<int16_t>(rows + k)), ds_rd16(static_cast<uint16_t>(work + 2 * k)));
}

void acelist_select(int16_t slot) { ds_wr8(LM_ACELIST_SLOT, static_cast<uint8_t>(slot)); }

// The row is checked against the slot's 70 rows, not its count.
int16_t acelist_id(int16_t row) {
  const int16_t slot = current_slot("acelist_id");
  if (row < 0 || row >= ACELIST_ROWS) host_fatal("acelist_id: row %d is outside the ace pick list", row);
  return value(slot, row);
}

int16_t acelist_enabled_count() {
  const int16_t slot = current_slot("acelist_enabled_count");
  const int16_t rows = rows_of(slot);
  int16_t n = 0;
  for (int16_t r = 0; r < rows; ++r)
    if (enabled(slot, r)) ++n;
  return n;
}

// The row where n enabled rows precede it, else the next enabled row of
// the list, else the row after the list (a cleared row: code 4).
int16_t acelist_code(int16_t n) {
  if (n < ACELIST_FIXED_ROWS) return n;
  const int16_t slot = current_slot("acelist_code");
  const int16_t rows = rows_of(slot);
  int16_t seen = 0, r = 0;
  // With six rows and row 4 disabled, n = 4 stops at r = 4 and moves on to row 5, while n = 5 ends
  // at row 6, just past the list.
  while (r < ACELIST_ROWS && seen < n) {
    if (enabled(slot, r)) ++seen;
    ++r;
  }
  if (seen < n) host_fatal("acelist_code: the ace pick list has no row %d", n);
  if (r < ACELIST_ROWS && !enabled(slot, r)) {
    int16_t next = static_cast<int16_t>(r + 1);
    while (next < rows && !enabled(slot, next)) ++next;
    r = next < rows ? next : rows;
  }
  // A full list of 70 rows has no cleared row after it to fall back on.
  if (r >= ACELIST_ROWS) host_fatal("acelist_code: the ace pick list has no row %d", n);
  return static_cast<int16_t>(static_cast<uint16_t>(value(slot, r)) + 4u);
}

// Code 13 disables the row holding ace 9. Count and values stay, so other rows keep their places;
// an unmatched code changes nothing.
void acelist_disable(int16_t code, int16_t slot) {
  checked_slot("acelist_disable", slot);
  const int16_t rows = rows_of(slot);
  for (int16_t r = ACELIST_FIXED_ROWS; r < rows; ++r) {
    if (static_cast<int16_t>(static_cast<uint16_t>(value(slot, r)) + 4u) != code) continue;
    ds_wr16(word_at(LM_ACELIST_ENABLED, slot, r), 0);
    return;
  }
}
