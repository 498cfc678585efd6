// The mission shell's realism screen on the shell rig: screen 51's strings
// and palette on a MainMenuKit's screen table, the weights, preset rows and
// realism file names planted at their data-segment places, and the
// realism table planted at its fixed far address 4C95:0000 with the
// module's registered callbacks: the options panel (entry 0), four preset
// buttons (1-4, rows 0-3), ten option buttons (5-14) and the two graded
// options' buttons (15, 16), their check boxes and value fields (17-28),
// the percentage (29), restore (30) and accept (31). The geometry is the
// kit's own; a scripted pointer reaches every button.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit_shell.h"
#include "kit/kit_shell_model.h"

namespace kit {

using RealBlock = std::array<int8_t, 16>;

class RealismScreenKit {
 public:
  static constexpr int SCREEN = 51;
  static constexpr int PRESET_ROWS = 4;
  // Option of each option button 5-16 (15 and 16 the graded options).
  static constexpr std::array<int, 12> BUTTON_OPTION = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  static constexpr int E_PANEL = 0, E_PRESET0 = 1, E_OPTION0 = 5, E_CHECK0 = 17, E_GRADED_A = 27,
                       E_GRADED_B = 28, E_PERCENT = 29, E_RESTORE = 30, E_ACCEPT = 31;
  static constexpr ShellRect PANEL{10, 26, 300, 170};
  // File names at DS:0802h (read outside a career), 080Ch (written in a
  // career) and 0816h (written outside one); each fits the 10 bytes
  // before the next.
  static constexpr const char* LOAD_FILE = "RLOAD.DAT";
  static constexpr const char* CAREER_FILE = "RCAR.DAT";
  static constexpr const char* SAVE_FILE = "RSAVE.DAT";

  RealismScreenKit(ShellRig& rig, const std::vector<int8_t>& weights, const std::vector<RealBlock>& presets);
  RealismScreenKit(const RealismScreenKit&) = delete;
  RealismScreenKit& operator=(const RealismScreenKit&) = delete;

  // Screen 51's strings: 12-14 and 15-17 the grades of options 11 and 10,
  // 18 the percentage's head, 19 the title.
  std::vector<std::string> strings;
  // Absolute rectangle of entry i.
  static ShellRect rect(int i);
  // Scripted samples: a click in the middle of entry i.
  static std::vector<ShellSample> click(int i);

  static void put_block(uint16_t at, const RealBlock& b);
  static RealBlock block_at(uint16_t at);
};

}  // namespace kit
