// Kit for the custom missions: an independent writer of custom-mission
// files (i16 aircraft type, the title and the description, each
// NUL-terminated, from the stored layout alone) and the screen on the
// shell rig: screen 60's strings on a MainMenuKit's screen table, the
// search pattern, extension, name templates and module text planted at
// their data-segment places, and the 11-entry table at its fixed far
// address 4E32:0011 with the module's registered callbacks and the list
// box's.
//
// The kit's own facts: the pattern finds files in the folder CMF, the
// two templates' first four characters read them from the folder CMS
// (so a file found but absent from CMS does not open, however the host
// grants access), the extension is ".CMS". The geometry is the kit's own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit_shell.h"
#include "kit/kit_shell_model.h"

namespace kit {

// A custom-mission file: the header word, the title, the description.
std::string custom_mission_file(int16_t aircraft, const std::string& title, const std::string& desc);

class CustMissKit {
 public:
  // Plants everything but the screen table (build a MainMenuKit first).
  explicit CustMissKit(ShellRig& rig);
  CustMissKit(const CustMissKit&) = delete;
  CustMissKit& operator=(const CustMissKit&) = delete;

  static constexpr const char* FIND_FOLDER = "CMF";
  static constexpr const char* READ_FOLDER = "CMS";
  static constexpr const char* EXT = ".CMS";
  // A mission found and readable (the same bytes in both folders).
  void add(const std::string& base, const std::string& bytes) const;
  // A mission found that does not open.
  void add_unreadable(const std::string& base) const;
  // A readable file under a folder prefix (DS:40CAh, e.g. "PRE\\" ->
  // host folder "PRE"): rel_folder/CMS/base.CMS.
  void add_under(const std::string& rel_folder, const std::string& base, const std::string& bytes) const;

  // Twenty base names whose folder order (8.3 names with their
  // extension, as the search lists them) differs from strcmp order of
  // the bases: "M<k>-" comes before "M<k>" in the folder.
  static std::vector<std::string> scrambled_names();

  // Screen 60's strings (6 the text of a file that does not open).
  std::vector<std::string> strings;
  // Absolute rectangles: the list, its arrows, the description, the
  // three buttons.
  static constexpr ShellRect WINDOW{8, 8, 304, 184};
  static constexpr ShellRect LIST{WINDOW.x + 12, WINDOW.y + 40, 250, 56};
  static constexpr ShellRect UP{WINDOW.x + 270, WINDOW.y + 42, 18, 10};
  static constexpr ShellRect DOWN{WINDOW.x + 270, WINDOW.y + 80, 18, 10};
  static constexpr ShellRect DESC{WINDOW.x + 12, WINDOW.y + 98, 280, 50};
  static constexpr ShellRect CANCEL{WINDOW.x + 20, WINDOW.y + 160, 80, 14};
  static constexpr ShellRect REALISM{WINDOW.x + 112, WINDOW.y + 160, 80, 14};
  static constexpr ShellRect ACCEPT{WINDOW.x + 204, WINDOW.y + 160, 80, 14};
  // The y of visible list row k's text (the list box's row pitch).
  static int row_y(int k) { return LIST.y + 4 + 6 * k; }

  // Samples: a click in the middle of a rectangle; a press on visible
  // list row k.
  static std::vector<ShellSample> click(ShellRect r);
  static std::vector<ShellSample> click_row(int k);

 private:
  ShellRig& rig_;
};

}  // namespace kit
