// The two shell starts of a whole-game single-mission leg, shared by the
// legs that fly the shell's single missions (with the flight program's
// stand-in or the real one): the first start's screens (the main menu,
// the fly menu, the chooser, the set-up and the briefing, with the
// squadron dogfight's world as the single missions' own tests build it)
// and the second start's (the main menu, the debriefing, the requester
// that tells a best mission's place, the name's entry and the text boxes
// of notes); the front page as the DAC shows it; Alt+Q answered yes; the
// shell's services of the legs, and the player's steps from the main menu
// to the quit. The kits are made in a fixed order: the shell's plantings
// follow it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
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
#include "kit/kit_release_game.h"
#include "kit/kit_requester.h"
#include "kit/kit_shell.h"
#include "kit/kit_textbox.h"
#include "dos/shell_services.h"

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

// While it lives, the shell's services of a single-mission leg: the
// shell's own routines (`real`, taken before the release installed its
// fakes) but for its screen, font and part loaders, the screen layer's and
// dialogs' set-up, the preferences' apply and the plate buffer, which stay
// the release's fakes (the attached rig plants what they would leave).
// After the shell's own data load the mouse is in use, as the control
// record says (the preferences' apply that would set it is a fake), and
// while `out` holds the first start the chooser's service list is the one
// its kit planted.
class ReleaseSingleShell {
 public:
  ReleaseSingleShell(const shell_services& real, const std::unique_ptr<ReleaseSingleOut>& out);
  ~ReleaseSingleShell();
  ReleaseSingleShell(const ReleaseSingleShell&) = delete;
  ReleaseSingleShell& operator=(const ReleaseSingleShell&) = delete;
};

// The mission a single-mission leg flies: the quick squadron dogfight
// through the briefing; the second ready-made variant of kind 5 straight
// from the set-up; or the squadron dogfight's set-up cancelled and the
// game quit.
enum class ReleaseSingleKind { Quick, Ready, Cancelled };
// The name the player gives his best mission.
inline constexpr const char* RELEASE_SINGLE_NAME = "JAY";
// Pumps a screen stands ready (its opening and palette done) before the
// player acts and its frame is taken.
inline constexpr int RELEASE_SINGLE_SETTLE_PUMPS = 8;

struct ReleaseSinglePlay {
  ReleaseSingleKind kind = ReleaseSingleKind::Quick;
  // Frames of the front page as the DAC shows it, taken as the step named
  // by the key acts, under the value's name.
  std::map<std::string, std::string> shots;
  // Runs at each pump at which the debriefing stands ready, before the
  // player answers it (to read what it shows).
  std::function<void()> at_debriefing;
};
struct ReleaseSingleActed {
  std::vector<std::string> acted;                       // the player's steps, in order
  std::map<std::string, std::vector<uint32_t>> frames;  // the shots, by their names
};
// The player's steps, each queued once its screen's table has stood ready
// for RELEASE_SINGLE_SETTLE_PUMPS pumps: "main menu: fly"; "fly menu:
// squadron dogfight" or "fly menu: ready-made"; "chooser: service A";
// for a ready-made variant "set-up: variant" and "variant: the second";
// for a cancelled one "set-up: cancel" and "main menu: quit"; "set-up:
// OK"; for the quick mission "briefing: fly"; back from the flight "best
// missions: place", "best missions: name" (RELEASE_SINGLE_NAME typed),
// "debriefing: continue", "main menu: quit" (Alt+Q answered yes). `out`
// must outlive the run.
void release_single_steps(ReleaseGame& g, const ReleaseSinglePlay& play, ReleaseSingleActed& out);

}  // namespace kit
