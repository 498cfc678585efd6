// Kit for the damage tables' data files: rows of 8 bytes, each written as
// four little-endian words (the ground-object rows' bytes +4 and +5 are
// the low and high byte of the third word).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kit {

using DamageRow = std::array<uint16_t, 4>;
std::string damage_rows_file(const std::vector<DamageRow>& rows);
// n rows whose words are distinct: row r word i = seed + 16 r + i.
std::vector<DamageRow> damage_rows(int n, uint16_t seed);

}  // namespace kit
