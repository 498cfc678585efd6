// The main menu's screen on the shell rig: the shell's look, the screen
// table's cells and files for screens 0-11 (screen 11 the menu: picture,
// palette, eight screen strings), the menu's hotspot table at 4B87:0000
// (the window and six buttons with the module's own registered callbacks),
// the name parts and file of the sub-menu's string table and the name parts
// of the credits animation. Build it first on a fresh rig: the table must
// be the rig's first far planting. `model` draws the menu as the toolkit
// draws it on opening, for comparing the front page.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit_bytes.h"
#include "kit/kit_screen_table.h"
#include "kit/kit_shell.h"
#include "kit/kit_shell_model.h"

namespace kit {

// The screen table lists screens 0 to MAIN_MENU_KIT_SCREENS - 1: screen 11
// is the menu's, every other screen i has the picture "P<i>" and the
// strings "S<i>" (SCD/S<i>.SCD, which a dialog's kit writes).
inline constexpr int MAIN_MENU_KIT_SCREENS = 62;

// The screen layer's image facts on the shell rig: the string files' open
// modes, the VGA palette's size and tags, the DAC flag, the names of the
// screen table, pictures, palettes and strings (plain picture "NONE",
// shared "SHARED"; SCRTAB<m>.TAB, .SCR, .PAL, .SCD) and no screen current
// or cached. Each screen's kit plants this, then its own table and files.
void plant_screen_layer(ShellRig& rig);

class MainMenuKit {
 public:
  explicit MainMenuKit(ShellRig& rig);
  MainMenuKit(const MainMenuKit&) = delete;
  MainMenuKit& operator=(const MainMenuKit&) = delete;

  ShellLook look;
  // The window (entry 0, absolute) and the buttons 1-6 (absolute).
  static constexpr ShellRect WINDOW{60, 20, 200, 160};
  static ShellRect button(int i);
  // Centre of button i, for pointer scripts.
  static int button_x(int i) { return button(i).x + button(i).w / 2; }
  static int button_y(int i) { return button(i).y + button(i).h / 2; }
  // The window's title, the buttons' labels (button 5's is screen string 7)
  // and screen 11's strings.
  std::string title;
  std::array<std::string, 7> labels;
  std::vector<std::string> strings;
  // The credits animation's file, as make_name leads to it without volumes.
  static constexpr const char* CREDITS_FILE = "TTM/CREDITS.TTM";

  // The screen table's names for screens 0 .. count - 1 (the kit writes
  // MAIN_MENU_KIT_SCREENS).
  static std::vector<ScreenNames> screens(int count);
  // The menu's background picture and palette.
  static std::vector<uint8_t> background();
  static Bytes palette();
  // The front page as a frame through the palette.
  static std::vector<uint32_t> as_frame(const std::vector<uint8_t>& page);
  // The menu as opened: background, window, buttons raised.
  ShellModel model() const;
  // Scripted samples: a click on button i (over it, press, hold, release).
  static std::vector<ShellSample> click(int i);
};

// The shell's mouse-in-use flag set, as a control record with the mouse
// leaves it (a kit outside the shell's menu headers sets it through this).
void plant_shell_mouse_on();

}  // namespace kit
