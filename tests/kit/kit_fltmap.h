// Kit for the flight map and the briefing: ready-made missions' waypoint
// messages written as the mission file's sections 8 (offsets) and 9
// (texts) leave them in the far heap, with the player's message numbers;
// and a reader of the map block's symbol list for expectations.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit_lm.h"
#include "kit/kit_main_menu.h"
#include "kit/kit_shell.h"

namespace kit {

// The lines (each with its NUL, offsets in order) as the loaded copies of
// sections 8 and 9, and message number `numbers[i]` for the player's
// waypoint i (-1 none).
void plant_ready_messages(const std::vector<std::string>& lines, const std::vector<int16_t>& numbers);

// A symbol of the map block's list as read back.
struct FmapSymbol {
  uint8_t kind = 0, heading = 0;
  int32_t x = 0, y = 0, height = 0;
  uint16_t what = 0;
  bool operator==(const FmapSymbol&) const = default;
};
std::vector<FmapSymbol> fmap_symbols(uint16_t block);
std::string to_string(const FmapSymbol& s);
// The waypoint texts of the map block ("" for none, "<null>" absent).
std::vector<std::string> fmap_texts(uint16_t block);

}  // namespace kit

namespace kit {

// The briefing on the shell rig, over a MainMenuKit's screen table: screen
// 21's strings and palette, the weather names' table (module 0), the
// briefing texts' table (group t: variants "T<t>V<v> %e/%a", group 11 the
// side names "side<s>" and "sides<s>"), the player's service 6 (the
// shell's own insignia), the officer's picture (8 frames of 4 x 4, frame
// f in colour 40h + f) and the table at its fixed far address: 0 title,
// 1 weather, 2 text, 3 officer (the module's callbacks), 9 and 10 the
// overview (logging callbacks 9, 10), buttons 4-8 with the module's button
// callback.
class BriefScreenKit {
 public:
  explicit BriefScreenKit(ShellRig& rig);
  static constexpr int SCREEN = 21;
  static ShellRect rect(int i);
  static std::vector<ShellSample> click(int i);
};

}  // namespace kit

namespace kit {

// The flight map on the shell rig, over a MainMenuKit's screen table:
// screen 27's strings and palette, the area picture of area AREA (one
// 152 x 150 frame of colour PIC_COL), the symbol bitmap (28 frames of
// 4 x 4, frame f in colour 40h + f), the area names' table (module 0,
// records 0 to `areas` - 1, "AREA<i>"; none when `areas` is negative), the
// popup formats and the table at its fixed far address: 0 and 2 logging
// callbacks, 1 the area name, 3 the route and 4 the close button.
class FltMapScreenKit {
 public:
  static constexpr int AREA = 5;
  static constexpr uint8_t PIC_COL = 0x10;
  FltMapScreenKit(ShellRig& rig, int areas);
  static ShellRect rect(int i);
  static std::vector<ShellSample> click(int i);
};

}  // namespace kit

namespace kit {

// The preflight screen on the shell rig, over a MainMenuKit's screen
// table: screen 26's strings and palette, the strings file (group 4:
// "S4_<i>", 40 of them) and the table at its fixed far address with only
// its buttons live: entries 27 to 31 (back, realism, map, briefing, fly)
// in a row along the bottom, the loadout (10) and formation (25) buttons
// above them, and the range box (16) beside them; the other entries have
// no callback. The
// planes' bitmap file is left out (the screen then draws no planes). The
// mini campaign's aircraft, stations and ships (formations) come from the
// caller.
class PreflightScreenKit {
 public:
  explicit PreflightScreenKit(ShellRig& rig);
  static ShellRect rect(int i);
  static std::vector<ShellSample> click(int i);
};

}  // namespace kit
