// The mission shell's service, nation and module chooser on the shell rig,
// built on a MainMenuKit's screen table: screen 48's strings, picture and
// palette, the chooser's table planted at its fixed far address 4E6F:0000
// (window, title, subtitle, the list bound to the list box, two arrows,
// cancel and OK with the modules' registered callbacks), the names' string
// table file (group 0: string 133 + service, 144 + nation), the service
// list at DS:49CEh and the installed modules with their names. The
// geometry is the kit's own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit_shell.h"
#include "kit/kit_shell_model.h"

namespace kit {

class ChooserKit {
 public:
  static constexpr int SCREEN = 48;
  static constexpr int E_WINDOW = 0, E_TITLE = 1, E_SUBTITLE = 2, E_LIST = 3, E_UP = 5, E_DOWN = 6, E_CANCEL = 7,
                       E_OK = 8;
  static constexpr ShellRect WINDOW{70, 30, 180, 140};
  // The names' table as make_name finds it without volumes, and the name
  // parts planted for it.
  static constexpr const char* NAMES_FILE = "STR/FFNAMES0.STR";
  static constexpr int SERVICE_NAMES = 133, NATION_NAMES = 144, NAME_STRINGS = 156;

  explicit ChooserKit(ShellRig& rig);
  ChooserKit(const ChooserKit&) = delete;
  ChooserKit& operator=(const ChooserKit&) = delete;

  // Screen 48's strings.
  std::vector<std::string> strings;
  // Group 0 of a names table: string 133 + c is services[c] (c < 11), 144
  // + n is nations[n]; the rest "Z<i>". Service 11's name is nation 0's.
  static std::vector<std::string> names_group(const std::vector<std::string>& services,
                                              const std::vector<std::string>& nations);
  // Writes the chooser's own names table (kinds 0, 2, 3 load it).
  void write_names(const std::vector<std::string>& services, const std::vector<std::string>& nations) const;
  // The service list (DS:49CEh, 11 words): the codes, the rest FFFFh.
  static void service_list(const std::vector<uint16_t>& codes);
  // Installed modules (bit k - 1 for module k) and the names of modules 0-8.
  void modules(uint8_t mask, const std::vector<std::string>& names) const;

  static ShellRect rect(int i);
  // A click in the middle of entry i.
  static std::vector<ShellSample> click(int i);
  // Samples that opening the chooser's screen takes (its palette and page
  // flip pump the host) before the loop reads input.
  static constexpr size_t OPENING_PUMPS = 8;
  static std::vector<ShellSample> opening();
  static std::vector<ShellSample> after_opening(const std::vector<ShellSample>& input);
  // A press on visible row r of the list, then a click on OK.
  static std::vector<ShellSample> pick_row(int r);

 private:
  ShellRig& rig_;
};

}  // namespace kit
