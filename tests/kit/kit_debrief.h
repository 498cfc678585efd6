// Kit for the debriefing on the shell rig: screen 22's strings
// (SCD/S22.SCD on a MainMenuKit's screen table), the outcome strings
// (12 groups; string k of group g is "O<g>.<k>"), the extra strings that a
// type-5 mission's fixed text keeps loaded, the name parts of both and of
// the two pictures (which the kit does not write: the screen runs without
// them), and the 24-entry table at its fixed far address 4BB8:0011 with
// the module's registered callbacks. The geometry and the texts are the
// kit's own.
#pragma once

#include <string>
#include <vector>

#include "kit/kit_shell.h"
#include "kit/kit_shell_model.h"

namespace kit {

class DebriefKit {
 public:
  // Plants everything but the screen table (build a MainMenuKit first).
  explicit DebriefKit(ShellRig& rig);
  DebriefKit(const DebriefKit&) = delete;
  DebriefKit& operator=(const DebriefKit&) = delete;

  static constexpr int GROUPS = 12, PER_GROUP = 16;  // type 8 has outcomes up to 16
  // The outcome text of group g, string k.
  static std::string outcome(int g, int k) { return "O" + std::to_string(g) + "." + std::to_string(k); }
  // Entry i's rectangle (entry 0 is the whole screen, so relative and
  // absolute are one); the continue button.
  static ShellRect rect(int i);
  static constexpr ShellRect CONTINUE{250, 176, 60, 14};
  static std::vector<ShellSample> click_continue();
};

}  // namespace kit
