// The flight deck's table file, written independently of the reader: a
// u16 row count, then rows {u16 x, u16 y, u16 screen}; and the name parts
// the hub builds its name from (base, extension, open mode).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit_lm.h"

namespace kit {

struct FdRow {
  uint16_t x = 0, y = 0, screen = 0;
};
inline constexpr char LMFD_BASE[] = "KFD";
// The count is written as given, so a table may claim more rows than it
// holds.
std::string fltdeck_table_file(uint16_t count, const std::vector<FdRow>& rows);
std::string fltdeck_table_file(const std::vector<FdRow>& rows);
// Plants the name parts (DS:0615h base, DS:061Dh extension, DS:0621h mode).
void plant_fltdeck_names(LmGame& g);
// Where module k's table lies in the game folder.
std::string fltdeck_path(int module);

}  // namespace kit
