// What the whole-game career legs share on the synthetic release: the
// shell data load's own files and names planted in the running shell (the
// strings with the 42 rank names, the service table of services A and B),
// the shell's services taken for real around the release's fakes, and the
// scripted samples the legs string together (a pause then a screen's
// answer, Alt+Q answered yes).
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "dos/shell_services.h"
#include "kit/kit_choose.h"
#include "kit/kit_lm.h"
#include "kit/kit_release_game.h"
#include "kit/kit_screen_table.h"
#include "kit/kit_shell.h"

namespace kit {

// The samples of `parts`, one after another.
std::vector<ShellSample> samples_cat(std::initializer_list<std::vector<ShellSample>> parts);
// `idles` idle pumps, then `s`.
std::vector<ShellSample> samples_after(int idles, const std::vector<ShellSample>& s);
// Alt+Q held over a few pumps, a pause for the question, then Y.
std::vector<ShellSample> alt_q_then_yes();

// The data load's names and files in the running shell: the data files'
// names, the string table's modes and its file (groups "a", "b", three
// kept strings and "more", then the 42 rank names `rank_prefix`<k>), the
// service table's name parts and its module-0 file (services A and B).
void plant_release_shell_data(LmGame& g, const std::string& rank_prefix);

// The shell loads its screen table once in a game and keeps it; the
// screens' kits each load the one they write, and the near heap has no
// room for them all: the table last loaded is given back (its names'
// block begins with entry 0's picture name, the kit's table writer laying
// the names out from offset 0) before the next kit loads its own.
void release_screens_unload();
// One screen table for the new pilot's screens and those after them: the
// main menu kit's names, with the text box, station map and squadron
// card screens under the text box kit's picture.
std::vector<ScreenNames> release_career_screens();

// The new-pilot screens' answers, from the service chooser to the screen's
// accept or cancel: the chooser's row, the set picker's row, the name
// typed, the rank and start choices' rows (of three), and the screen's
// last button. The name entry and the choices are laid out by the
// ChooseKit `choose` gives once the shell runs; `at_last` runs as the
// last button's samples are made (e.g. to take the page).
struct NewPilotAnswers {
  int service_row = 0, set_row = 0;
  std::string name;
  int rank_row = 0, start_row = 0;
  bool cancel = false;
};
void release_new_pilot_steps(ReleaseGame& g, std::function<const ChooseKit&()> choose, const NewPilotAnswers& a,
                             std::function<void()> at_last = {});

// `fakes` (the release's, as installed) with the shell's own routines for
// the data load and save, the main menu, the pilot's storing, the best
// careers' insert and the screen show taken from `real`.
shell_services release_career_services(const shell_services& fakes, const shell_services& real);

}  // namespace kit
