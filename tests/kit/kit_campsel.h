// The campaign selection and the campaign-set and campaign pickers on the
// shell rig: the shell's look, a screen table whose screens 15 and 16
// (selection, by side), 43 (campaign picker) and 44 (set picker) have
// pictures, palettes and strings, the three hotspot tables at their fixed
// far addresses with the modules' own registered callbacks (the lists and
// arrows the list box's), the selection's four fonts, the set description
// files' names and the prompt's format, the rank names, and the mini
// campaign (modules 0 and 2) with the campaign sets' description files, the
// historical table and the squadron, station, aircraft and ace tables the
// squadron card reads. Build it first on a fresh rig; tests may change
// `mc` (campaigns, descriptions) before `install`.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kit/kit_lm_campaign.h"
#include "kit/kit_shell.h"
#include "kit/kit_shell_model.h"

namespace kit {

class CampSelKit {
 public:
  // `screens`: the screen table's length (all named P<i>, S<i> as the
  // roster's and requesters' kits name theirs, so that it may stand for
  // theirs too).
  explicit CampSelKit(ShellRig& rig, int screens = 45);
  CampSelKit(const CampSelKit&) = delete;
  CampSelKit& operator=(const CampSelKit&) = delete;

  ShellRig& rig;
  ShellLook look;
  MiniCampaign mc;
  // The description file of each campaign set (module -> bytes); a module
  // without one has no file.
  std::map<int, std::string> descriptions;
  // Writes the mini campaign, the description files and the historical
  // tables into the game folder; with `squad_card` the squadron card's
  // squadrons and aces (kit_lm_squadcard.h) in place of the squadron and
  // ace kits' own.
  void install(bool squad_card = false);

  // The selection's table (absolute rectangles): the prompt box, the
  // buttons previous, next, cancel, choose, header and text of each side.
  static constexpr ShellRect PROMPT{20, 150, 280, 20};
  static constexpr ShellRect PREV{20, 176, 60, 16}, NEXT{90, 176, 60, 16}, CHOOSE{240, 176, 60, 16};
  static constexpr int CANCEL_Y = 176, CANCEL_W = 60, CANCEL_H = 16;  // x from the table (164 or 125)
  static constexpr ShellRect HEADER{40, 20, 240, 30}, TEXT{40, 56, 240, 80};
  // The pickers' tables (absolute): the list, its arrows, cancel and OK.
  static constexpr ShellRect LIST{30, 60, 200, 40}, UP{240, 60, 20, 16}, DOWN{240, 84, 20, 16};
  static constexpr ShellRect CANCEL_BTN{60, 170, 80, 16}, OK_BTN{180, 170, 80, 16};
  // The set picker's prompt and the campaign picker's title.
  static constexpr ShellRect SET_PROMPT{60, 20, 200, 30}, CAMP_TITLE{60, 20, 200, 12};
  // Visible row i of a picker's list.
  static ShellRect row(int i);

  // The screens' strings.
  std::vector<std::string> cs_strings, set_strings, camp_strings;
  std::vector<std::string> ranks;
  // The selection's fonts (date, name) and the text screen's.
  std::array<FontSpec, 4> fonts;

  // Scripted samples: a click in the middle of r (over, press, release).
  static std::vector<ShellSample> click(ShellRect r);
};

}  // namespace kit
