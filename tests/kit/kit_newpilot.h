// The new-pilot screen and the award ceremony on the shell rig, over a
// MainMenuKit's look and screen table: screens 28 and 53 (picture,
// palette, strings), the new-pilot table at 4D39:0000 (panel, title, the
// introduction with its four inline plates, cancel and accept) and the
// ceremony table at 4D46:0000 (window, text box) with the module's own
// registered callbacks; the name parts of every file the module reads; the
// rank file and the rank counts. Independent writers of the start-date
// file (33 dates of 3 bytes) and of the ceremony file (records of a side
// byte and four 17-byte records), and the set strings' table. The name
// parts are short: each fits its place in the shell's data.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit_bytes.h"
#include "kit/kit_shell.h"
#include "kit/kit_shell_model.h"

namespace kit {

class NewPilotKit {
 public:
  static constexpr int NW_SCREEN_NO = 28, AW_SCREEN_NO = 53;
  // Entries of the new-pilot table (absolute): title, text, cancel,
  // accept; the panel is the whole screen.
  static constexpr ShellRect TEXT{10, 30, 300, 120};
  static constexpr ShellRect CANCEL{20, 170, 70, 18}, ACCEPT{230, 170, 70, 18};
  static constexpr int E_CANCEL = 7;
  // The ceremony's window and text box (absolute).
  static constexpr ShellRect AW_WINDOW{60, 20, 200, 160}, AW_TEXT{80, 130, 160, 40};
  // The files as make_name finds them without volumes.
  static std::string dates_path(int set) { return "DAT/NWDT" + std::to_string(set) + ".DAT"; }
  static std::string set_strings_path(int set) { return "STR/NWSET" + std::to_string(set) + ".STR"; }
  static std::string ceremony_path(int module) { return "DAT/AWD" + std::to_string(module) + ".DAT"; }
  static std::string ttm_path(const std::string& base) { return "TTM/" + base + ".TTM"; }
  static constexpr const char* MEDAL_TTM = "TTM/MDL.TTM";

  NewPilotKit(ShellRig& rig, const ShellLook& look);
  NewPilotKit(const NewPilotKit&) = delete;
  NewPilotKit& operator=(const NewPilotKit&) = delete;

  // Screen 53's strings (0-3 the titles of modes 0-3) and screen 28's.
  std::vector<std::string> aw_strings, nw_strings;
  // The ranks written (service 3: ranks 0-2, service 1: ranks 3-6) and the
  // rank counts by service.
  struct Rank {
    std::string name;
    uint8_t service;
    uint16_t points;
  };
  std::vector<Rank> ranks;

  // ---- Independent writers ----
  // 33 dates {month 0-11, day, year - 1900}: service s, start k at 3s + k.
  using Date = std::array<int, 3>;
  static Bytes dates_file(const std::vector<Date>& dates);
  struct Ceremony {
    std::string name;  // at most 9 characters (9 bytes unterminated)
    std::array<int16_t, 4> args{};
  };
  struct CeremonySide {
    uint8_t side = 0;
    std::array<Ceremony, 4> modes{};
  };
  static Bytes ceremony_file(const std::vector<CeremonySide>& sides);
  // The set's group-0 strings: dates at 100 + 3s + k, ranks 51 + r,
  // services 133 + s; the rest "N<i>".
  std::vector<std::string> set_group(int set) const;
  void write_set_strings(int set) const;
  // The introduction's table (string 11 with the four plates' letters).
  std::string intro;

  // A click in the middle of r.
  static std::vector<ShellSample> click(ShellRect r);

 private:
  ShellRig& rig_;
};

}  // namespace kit
