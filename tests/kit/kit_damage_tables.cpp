// Damage table files.
#include "kit/kit_damage_tables.h"

namespace kit {

std::string damage_rows_file(const std::vector<DamageRow>& rows) {
  std::string s;
  for (const DamageRow& r : rows)
    for (uint16_t w : r) {
      // Low byte first, so 1234h is written as 34h 12h.
      s.push_back(static_cast<char>(w & 0xFF));
      s.push_back(static_cast<char>(w >> 8));
    }
  return s;
}

std::vector<DamageRow> damage_rows(int n, uint16_t seed) {
  std::vector<DamageRow> rows;
  for (int r = 0; r < n; ++r) {
    DamageRow row{};
    // With seed 100h, row 2 word 3 is 100h + 20h + 3 = 123h; sums past FFFFh wrap.
    for (int i = 0; i < 4; ++i) row[static_cast<size_t>(i)] = static_cast<uint16_t>(seed + 16 * r + i);
    rows.push_back(row);
  }
  return rows;
}

}  // namespace kit
