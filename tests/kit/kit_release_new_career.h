// The new pilot's first start of a whole-game career round trip, shared
// by the career legs (kit_release_career_starts.h holds the continued
// pilot's and the return's): the new-pilot screens of the patrol world,
// and the steps that make the new pilot HERO from the career menu to the
// flight deck.
#pragma once

#include <memory>

#include "kit/kit_campsel.h"
#include "kit/kit_careermenu.h"
#include "kit/kit_choose.h"
#include "kit/kit_chooser.h"
#include "kit/kit_fltdeck.h"
#include "kit/kit_fltmap.h"
#include "kit/kit_main_menu.h"
#include "kit/kit_newpilot.h"
#include "kit/kit_release_game.h"
#include "kit/kit_shell.h"
#include "kit/kit_textbox.h"
#include "kit/kit_viewer.h"

namespace kit {

// The new pilot's first start: the new-pilot leg's screens (main menu
// first, its table the rig's first far planting; career menu, campaign
// selection and pickers, chooser, name entry, new-pilot screen, squadron
// card, station map) on the same patrol world, whose campaign set 0 holds
// the fighter squadron's campaign; the roster holds ANN alone.
struct ReleaseCareerNewStart {
  explicit ReleaseCareerNewStart(const TempDir& dir);

  ShellRig rig;
  std::unique_ptr<MainMenuKit> menu;
  std::unique_ptr<CareerMenuKit> cm;
  std::unique_ptr<CampSelKit> cs;
  std::unique_ptr<TextBoxKit> tb;
  std::unique_ptr<ChooseKit> choose;
  std::unique_ptr<ChooserKit> chooser;
  std::unique_ptr<NewPilotKit> np;
  std::unique_ptr<FltMapScreenKit> map;
  std::unique_ptr<BriefScreenKit> brief;
  std::unique_ptr<PreflightScreenKit> preflight;
  std::unique_ptr<ViewerScene> scene;
  std::unique_ptr<ViewScreenKit> view;
  std::unique_ptr<FltDeckKit> deck;
};

// The new pilot's screens, from the career menu to the flight deck:
// service A, set 0, the name HERO, rank 1, start 2 (the world's day),
// accept; the campaign and the squadron chosen; the station map left.
void release_career_new_pilot_steps(ReleaseGame& g, const std::unique_ptr<ReleaseCareerNewStart>& made);

}  // namespace kit
