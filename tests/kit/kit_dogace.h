// The ace-pilot screen on the shell rig (over a MainMenuKit and a
// ChooserKit): the screen's 11-entry table at its fixed far address
// 4D01:000F with the module's and the list box's registered callbacks and
// the kit's own geometry, screen 14's strings, picture and palette, the
// ace strings' table (group 0: the service names at 133 + service, as the
// service chooser and the service button read them), and the face table
// and portraits: a record table of 8-byte records {service, portrait file
// number, first id, last id} and plane-form bitmap sets whose frame k is
// filled with colour FRAME_COLOUR + k; today's date for the title bar.
// The aces themselves are the mini campaign's (kit_lm_aces.h).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kit/kit_shell.h"
#include "kit/kit_shell_model.h"

namespace kit {

struct DogAceFace {
  int16_t service = 0, bitmap = 0, first = 0, last = 0;
};

class DogAceKit {
 public:
  static constexpr int SCREEN = 14;
  static constexpr int E_WINDOW = 0, E_PROMPT = 1, E_SERVICE = 2, E_LIST = 3, E_SCROLL = 4, E_FACE = 5, E_BIO = 6,
                       E_UP = 7, E_DOWN = 8, E_LEAVE = 9, E_ACCEPT = 10;
  static constexpr ShellRect WINDOW{8, 26, 304, 170};
  static constexpr int ROW_H = 6;
  static constexpr int FRAME_COLOUR = 0x60, FRAME_W = 16, FRAME_H = 12;
  // The files as make_name leads to them without volumes.
  static constexpr const char* STRINGS_FILE = "STR/ACESTR0.STR";

  explicit DogAceKit(ShellRig& rig);
  DogAceKit(const DogAceKit&) = delete;
  DogAceKit& operator=(const DogAceKit&) = delete;

  // Screen 14's strings (0 the title, 3 the prompt "%a ...").
  std::vector<std::string> strings;
  // The ace strings' service names (service c: services[c]).
  std::vector<std::string> services;

  // Writes the face table (module 0 of its record table).
  void write_faces(const std::vector<DogAceFace>& faces) const;
  void remove_faces() const;
  // Writes portrait file n with `frames` frames; removes it.
  void write_portrait(int n, int frames) const;
  void remove_portrait(int n) const;

  // Absolute rectangle of entry i as planted (the service button: where the
  // prompt's text places it).
  static ShellRect rect(int i);
  // Samples: the screen's opening (its palette and page flip pump the
  // host), a click in the middle of entry i, a press on visible list row
  // r, a click on the service button.
  static constexpr size_t OPENING_PUMPS = 8;
  static std::vector<ShellSample> opening();
  static std::vector<ShellSample> click(int i);
  static std::vector<ShellSample> click_row(int r);
  static std::vector<ShellSample> click_service();

 private:
  ShellRig& rig_;
};

}  // namespace kit
