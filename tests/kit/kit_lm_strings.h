// Kit for the shell's string files: independent writers of the grouped
// string table, the screen strings, the rank file and the generator-table
// file (whole and damaged forms), and the planting of a data file where the
// shell's make_name finds it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit_lm.h"
#include "kit/kit_lm_modules.h"

namespace kit {

// A grouped string table whose strings are packed in order, each ended by
// NUL; the declared text size is the packed text's length.
std::string lm_string_table(const std::vector<std::vector<std::string>>& groups);
// Its raw form: the groups' offsets, a declared text size and the text bytes
// as they stand (for files that do not fit their blocks).
std::string lm_string_table_raw(const std::vector<std::vector<uint16_t>>& offsets, uint16_t size,
                                const std::string& text);

// A screen-string file: u16 n, n offsets, u16 size, the packed text.
std::string lm_scd_file(const std::vector<std::string>& strings);
// The bytes a loaded screen-string block holds: the file without its size
// word.
size_t lm_scd_block_bytes(const std::vector<std::string>& strings);

struct LmRankRow {
  std::string name;
  uint8_t service = 0;
  uint16_t points = 0;
  uint8_t extra = 0;
};
// Rank file: u16 count, count 6-byte records, u16 text size, the names.
// The names are packed in reverse order, so a loader that ignores the
// stored offsets is caught.
std::string lm_rank_file(const std::vector<LmRankRow>& ranks);

// The generator's seven tables in file order.
struct LmGenTables {
  std::array<uint16_t, 90> time{};
  std::array<uint16_t, 48> weather{};
  std::array<uint16_t, 20> skill{};
  std::array<uint16_t, 60> quota{};
  std::array<uint16_t, 60> rows{};
  std::array<int32_t, 10> band{};
  std::array<int32_t, 4> cls{};
};
// Every value distinct, the altitudes negative and above 16 bits.
LmGenTables lm_gen_tables_pattern();
std::string lm_gen_tables_file(const LmGenTables& t);

// The ship description table's module: 23-byte records {u16 text offset,
// u8 nation, 20-byte name} and the descriptions as its text block.
struct LmShipText {
  std::string name;  // at most 19 characters
  uint8_t nation = 0;
  std::string text;
};
LmModuleFile lm_ship_texts(const std::vector<LmShipText>& ships);
// The aircraft description table's module: 2-byte records {u16 text
// offset}, one per aircraft type in id order.
LmModuleFile lm_aircraft_texts(const std::vector<std::string>& texts);

// The base name and extension planted at their data-segment offsets, and
// the file written where make_name's name leads without volumes
// (EXT/BASE.EXT); returns that relative path.
std::string lm_plant_data_file(const LmGame& g, uint16_t base_at, uint16_t ext_at, const std::string& base,
                               const std::string& ext, const std::string& bytes);
// "rb" at the mode strings of the string table, the screen strings, the
// rank file and the generator tables; the streams above the console ones
// made free for files.
void plant_lm_string_modes(const LmGame& g);

// Whether the DOS arena block at seg:0000 has been given back (its control
// block's owner is 0).
bool lm_dos_block_free(far_ptr block);

}  // namespace kit
