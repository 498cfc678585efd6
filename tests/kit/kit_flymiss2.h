// The single-mission set-up screen on the shell rig, over a MainMenuKit's
// look and screen table: the set-up table at 4DBE:0011 (the text area, ten
// slot words, cancel, OK, room for the spare copies) with the module's
// registered callbacks; the two set-up string tables (the 53 set-up texts,
// and module 0's choice strings); the strings of screens 0-9 (the title
// bar's text, the pickers' titles, the roster words' label); the image
// data the screen reads (the ready-made table, the module-flag bytes, the
// strings of 't', the loadout byte); ready-made set-up files per variant
// and service from the ready-made kit's writer (the roster dialog's table
// is FltRosterKit's). Screens whose targets are laid out at run time are
// driven by lazy steps: a step's samples are made when the script before
// it has run out, from the tables as they then stand.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kit/kit_bytes.h"
#include "kit/kit_shell.h"
#include "kit/kit_shell_model.h"

namespace kit {

// ---- Lazy steps -----------------------------------------------------------------------
using ShellStep = std::function<std::vector<ShellSample>()>;
// Scripts the rig with the steps in turn (the rig's before_sample hook).
void run_steps(ShellRig& rig, std::vector<ShellStep> steps);
ShellStep step_samples(std::vector<ShellSample> samples);
ShellStep step_idle(int n);
// A click in the middle of entry i of a table as it stands (entries after
// the first relative to entry 0).
ShellStep step_click_entry(far_ptr table, int i);
// A click on the set-up's word of the slot (the entry that holds it in text
// order); a slot without a word fails the test by throwing.
ShellStep step_click_slot(int slot);

class FlyMiss2Kit {
 public:
  // Entries of the set-up table (absolute): the text area, cancel, OK.
  static constexpr ShellRect AREA{8, 26, 304, 140};
  static constexpr ShellRect CANCEL{20, 174, 70, 18}, OK{230, 174, 70, 18};
  // The files as make_name finds them without volumes.
  static constexpr const char* TEXTS_FILE = "STR/FMTX.STR";
  static constexpr const char* STRINGS_FILE = "STR/FMST0.STR";
  static std::string ready_path(int n) { return "RDY/FMR" + std::to_string(n) + ".RDY"; }
  // The texts: 53; the choice strings: 177 (0-3 the generic pilots, 173-176
  // the skills).
  static constexpr int TEXTS = 53, STRINGS = 177;

  explicit FlyMiss2Kit(ShellRig& rig);
  FlyMiss2Kit(const FlyMiss2Kit&) = delete;
  FlyMiss2Kit& operator=(const FlyMiss2Kit&) = delete;

  // Group 0 of the two tables and the strings of screens 0-9; write()
  // writes them again after a test changed them.
  std::vector<std::string> texts, strings, screen;
  void write() const;

  // The ready-made table: row v holds a word per service (-1 none); its
  // low byte names the set-up text shown with the variant. The kit plants
  // service 0 with variants 0, 2, 3 and service 3 with variants 1, 5.
  static void ready_table(const std::vector<std::array<int16_t, 11>>& rows);
  // A ready-made set-up file for (variant, service): the ready-made kit's
  // sample with header byte 20 = the file's number n = 5 x variant + service.
  Bytes write_ready(int variant, int service) const;
  // The module-flag bytes of modules 0-7.
  static void module_flags(const std::array<uint8_t, 8>& bytes);

 private:
  ShellRig& rig_;
};

}  // namespace kit
