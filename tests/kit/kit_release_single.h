// The two shell starts of a whole-game single-mission leg, shared by the
// legs that fly the shell's single missions (with the flight program's
// stand-in or the real one): the first start's screens (the main menu,
// the fly menu, the chooser, the set-up and the briefing, with the
// squadron dogfight's world as the single missions' own tests build it)
// and the second start's (the main menu, the debriefing, the requester
// that tells a best mission's place, the name's entry and the text boxes
// of notes); the front page as the DAC shows it; Alt+Q answered yes. The
// kits are made in a fixed order: the shell's plantings follow it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "kit/kit_choose.h"
#include "kit/kit_chooser.h"
#include "kit/kit_debrief.h"
#include "kit/kit_dogace.h"
#include "kit/kit_flt_roster.h"
#include "kit/kit_fltmap.h"
#include "kit/kit_flymenu.h"
#include "kit/kit_flymiss2.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_main_menu.h"
#include "kit/kit_requester.h"
#include "kit/kit_shell.h"
#include "kit/kit_textbox.h"

namespace kit {

// The debriefing's screen, and the success masks of a single mission's
// notes: outcome 1 is a success of every type.
inline constexpr int RELEASE_SINGLE_DEBRIEF_SCREEN = 22;
inline constexpr std::array<uint8_t, 12> RELEASE_SINGLE_MASKS = {0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
                                                                 0x01, 0x01, 0x01, 0x01, 0x01, 0x01};
// Services A and B: the chooser's list and the service table.
std::vector<uint16_t> release_single_services();

struct ReleaseSingleOut {
  MainMenuKit menu;
  DogAceKit dk;
  ChooseKit choose;
  ChooserKit chooser;
  FlyMiss2Kit fm;
  FltRosterKit roster;
  BriefScreenKit brief;
  FlyMenuKit fly;
  MiniCampaign mc;
  explicit ReleaseSingleOut(ShellRig& rig);
};

struct ReleaseSingleBack {
  // The screen table under the number of the latest module, which the
  // first start's campaign left installed in the folder (the kit writes
  // module 0's).
  struct LatestScreens {
    explicit LatestScreens(ShellRig& rig);
  } latest;
  MainMenuKit menu;
  ChooseKit choose;
  TextBoxKit tb;
  DebriefKit debrief;
  RequesterKit req;
  explicit ReleaseSingleBack(ShellRig& rig);
};

// The front page as the DAC shows it.
std::vector<uint32_t> release_front_frame();
// Alt+Q, a pause for the question, then Y.
std::vector<ShellSample> release_single_alt_q_yes();

}  // namespace kit
