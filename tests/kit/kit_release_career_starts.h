// The two shell starts of a whole-game career round trip of the continued
// pilot, shared by the career legs: the first start (the main menu, the
// career menu, the roster and the screens up to the flight, on the patrol
// world whose squadron flies again after this mission) and the start after
// the flight (the return's text boxes, ceremony, debriefing, best-missions
// place, notes, medals and ranks, and module 2's news dated the day after
// the flight). The kits are made in a fixed order: the shell's far and
// near plantings, and so the places the legs read, follow it. Also the
// trip's steps from the main menu to the quit, and the watcher of the
// return's screens, which every career leg runs.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dos/shell_services.h"
#include "kit/kit_careermenu.h"
#include "kit/kit_debrief.h"
#include "kit/kit_events.h"
#include "kit/kit_fltdeck.h"
#include "kit/kit_fltmap.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_main_menu.h"
#include "kit/kit_newpilot.h"
#include "kit/kit_release_game.h"
#include "kit/kit_requester.h"
#include "kit/kit_roster.h"
#include "kit/kit_roster_screen.h"
#include "kit/kit_shell.h"
#include "kit/kit_shell_prefs.h"
#include "kit/kit_simend.h"
#include "kit/kit_textbox.h"
#include "kit/kit_viewer.h"

namespace kit {

// The patrol world's seed, the continued pilot's roster slot (HERO beside
// ANN), the news event after the flight (module 2's texts, event 7), the
// return kit's only rank of service A, and the success masks of the
// return's notes.
inline constexpr uint16_t RELEASE_CAREER_SEED = 0x2468;
inline constexpr uint8_t RELEASE_CAREER_HERO_SLOT = 1;
inline constexpr uint8_t RELEASE_CAREER_EVENT_ID = 0x80 | 7;
inline constexpr uint8_t RELEASE_CAREER_RANK_A = 3;
// The shell's screens of the return, and its byte that is set while the
// flight deck is the career's hub.
inline constexpr int RELEASE_CAREER_SCREEN_BOX = 56, RELEASE_CAREER_SCREEN_DEBRIEF = 22,
                     RELEASE_CAREER_SCREEN_CEREMONY = 53;
inline constexpr uint16_t RELEASE_CAREER_IN_DECK_AT = 0x4356;
inline constexpr std::array<uint8_t, 12> RELEASE_CAREER_MASKS = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20,
                                                                 0x40, 0x80, 0x01, 0x08, 0x02, 0x04};

// The user's files where a release with volumes keeps them: in the game
// folder itself (the shell names them without their kind's folder).
inline constexpr char RELEASE_ROSTER_FILE[] = "ROSTER.DAT", RELEASE_CAREERS_FILE[] = "BESTC.DAT",
                      RELEASE_MISSIONS_FILE[] = "BESTM.DAT";

struct ReleaseCareerStartSetup {
  // The preferences' kit beside the main menu's: the shell's own
  // preference set-up reads its table (else it turns the mouse off).
  bool prefs = false;
  // The user's files in the game folder itself, as a release with volumes
  // keeps them (the shell names them without their kind's folder), the
  // roster also put in the shell's memory; else in their kinds' folders.
  bool files_in_game_folder = false;
};

// The shell data load's own names in the running shell (strings with the
// 42 rank names, the service table of services A and B) and the hand-off
// file under the name the flight program reads.
void release_career_data_names(LmGame& g);
// The shell data load's own files beside the world's: the roster given
// and empty best lists, where `setup` keeps them.
void release_career_data_files(const TempDir& dir, const LmRoster& roster, const ReleaseCareerStartSetup& setup);

// The first start: the roster written with ANN and, in slot 1, HERO as the
// world plants the pilot; the main menu's palette and picture written.
struct ReleaseCareerFirstStart {
  ReleaseCareerFirstStart(const TempDir& dir, const ReleaseCareerStartSetup& setup);
  ShellRig rig;
  RosterScreenKit roster{rig};
  MainMenuKit menu{rig};
  std::unique_ptr<PrefsKit> prefs;
  CareerMenuKit cm{rig};
  BriefScreenKit brief{rig};
  PreflightScreenKit preflight{rig};
  ViewerScene scene{rig};
  ViewScreenKit view{rig};
  MiniCampaign mc;
  std::unique_ptr<FltMapScreenKit> map;
  std::unique_ptr<FltDeckKit> deck;
};

// The shell started again after the flight: the same image facts (the
// world, the main menu, the flight deck) and the return's screens.
struct ReleaseCareerReturnStart {
  ReleaseCareerReturnStart(const TempDir& dir, const ReleaseCareerStartSetup& setup);
  ShellRig rig;
  RosterScreenKit roster{rig};
  MainMenuKit menu{rig};
  std::unique_ptr<PrefsKit> prefs;
  MiniCampaign mc;
  std::unique_ptr<TextBoxKit> tb;
  std::unique_ptr<NewPilotKit> np;
  std::unique_ptr<DebriefKit> debrief;
  std::unique_ptr<RequesterKit> req;
  std::unique_ptr<EventsKit> ev;
  std::unique_ptr<FltDeckKit> deck;
};

// The trip's chain begun: the intro planted (the mouse on), data module
// 2 (the mini campaign's) installed, so that the intro finds its file and
// enters it in the control record the shell reads, Esc held from pump 4
// to 20 to skip the intro, and a pump limit of 6000.
void release_career_chain_begin(ReleaseGame& g);
// The shell services of the trip: release_career_services with the
// shell's own mission and script writing, the data tables' closes, the
// return from the flight and the realism preset's apply taken from `real`.
shell_services release_career_trip_services(const shell_services& fakes, const shell_services& real);

// The result the legs' stand-in of the flight writes: a success with two
// aircraft down and a score.
LmResult release_career_stand_in_result();

struct ReleaseCareerNewStart;

// The shell's starts of a career trip, made as g.on_shell_start: at the
// first start the continued pilot's or, with `new_pilot`, the new pilot's
// (kit_release_new_career.h); at every later start the return's, the
// earlier ones given back first. `then` runs after each start's kits are
// made (e.g. to attach the shell's own routines to the start's rig).
class ReleaseCareerStarts {
 public:
  ReleaseCareerStarts(ReleaseGame& g, bool new_pilot, const ReleaseCareerStartSetup& setup = {});
  ~ReleaseCareerStarts();
  // Gives back every start's kits, the return's first (as the chain's end
  // leaves them, before the files they left are read).
  void give_back();
  // The trip's steps, each queued once its screen's table is up: the main
  // menu's career entry; the career menu's continue and the roster's pilot
  // of RELEASE_CAREER_HERO_SLOT, or the new pilot's screens; the flight
  // deck's next mission, the briefing, the preflight screen and fly. Back
  // from the flight the best-missions place and the debriefing answered,
  // the ceremonies and the news left to their waits, the next flight deck
  // left; at the main menu Alt+Q, then Y.
  void steps(ReleaseGame& g) const;

  std::unique_ptr<ReleaseCareerFirstStart> first;
  std::unique_ptr<ReleaseCareerNewStart> made;
  std::unique_ptr<ReleaseCareerReturnStart> back;
  std::function<void()> then;

  ReleaseCareerStarts(const ReleaseCareerStarts&) = delete;
  ReleaseCareerStarts& operator=(const ReleaseCareerStarts&) = delete;

 private:
  bool new_pilot_;
};

// The return's screens as the shell shows them, once the return start is
// made: "best missions:<place>", "box:<text>", "debrief",
// "ceremony:<text>" (each text the ceremony shows), "event:<script>:<id>"
// (each career event played), "deck" (the flight deck as the career's
// hub), "main menu"; a screen held over pumps counts once. The trail
// notes "<pump>:<screen>/<hotspot table>" at each change, for a failure's
// message.
struct ReleaseCareerSeen {
  std::vector<std::string> shown, trail;
};
// Sets g.at_pump to watch the return into `seen`; `also` runs at each of
// the return's pumps first (e.g. to take a ceremony's page).
void release_career_watch(ReleaseGame& g, const ReleaseCareerStarts& starts, ReleaseCareerSeen& seen,
                          std::function<void(unsigned pump)> also = {});

}  // namespace kit
