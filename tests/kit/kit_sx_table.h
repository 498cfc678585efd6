// Kit for the sound-effects manager's effect table: the file written from
// its format (per effect a 2-byte range, then per effect an 8-byte row).
#pragma once

#include <cstdint>
#include <vector>

#include "kit/kit_mz.h"  // Bytes

namespace kit {

// One effect row (8 bytes) as the file holds it.
struct SxRow {
  uint8_t continuous = 0;
  uint8_t prio_own = 10, prio_other = 5;
  uint8_t substitute = 0;
  uint8_t unused = 0;
  uint8_t cost1 = 1, cost2 = 2, hold = 4;
};
// The file: n = rows i16 ranges (missing ones 0), then the rows; `tail`
// bytes of garbage appended (a length that is not a multiple of 10).
struct SxTable {
  std::vector<int16_t> ranges;
  std::vector<SxRow> rows;
  Bytes tail = {};
};
Bytes sx_table_file(const SxTable& t);
// 38 one-shot rows with range 0.
SxTable sx_table_38();

}  // namespace kit
