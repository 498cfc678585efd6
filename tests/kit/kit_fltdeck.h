// The flight deck's table file, written independently of the reader: a
// u16 row count, then rows {u16 x, u16 y, u16 screen}; and the name parts
// the hub builds its name from (base, extension, open mode).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit_lm.h"

namespace kit {

class ShellRig;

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

// A whole flight deck on the shell rig for screens that pass through it:
// the name parts, module `module`'s table whose row `service` puts the
// window at (30, 20) on `screen` (earlier rows on screen 0), that
// screen's strings, the hub's table at its fixed far address (the window
// and seven buttons in a column with the module's own registered
// callbacks) and its start-up links. Esc leaves the deck.
void plant_flight_deck(ShellRig& rig, int module, int service, int screen);

}  // namespace kit
