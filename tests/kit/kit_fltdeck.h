// The flight deck's table file, written independently of the reader: a
// u16 row count, then rows {u16 x, u16 y, u16 screen}; the name parts the
// hub builds its name from (base, extension, open mode); the hub planted
// on the shell rig; and a career pilot whose next mission is generated.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit_lm.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_shell.h"
#include "kit/kit_shell_model.h"

namespace kit {

class ShellRig;

struct FdRow {
  uint16_t x = 0, y = 0, screen = 0;
};
inline constexpr char LMFD_BASE[] = "KFD";
// The count is written as given, so a table may claim more rows than it
// holds.
std::string fltdeck_table_file(uint16_t count, const std::vector<FdRow>& rows);
std::string fltdeck_table_file(const std::vector<FdRow>& rows);
// Plants the name parts (DS:0615h base, DS:061Dh extension, DS:0621h mode).
void plant_fltdeck_names(LmGame& g);
// Where module k's table lies in the game folder.
std::string fltdeck_path(int module);

// A whole flight deck on the shell rig for screens that pass through it:
// the name parts, module `module`'s table whose row `service` puts the
// window at (30, 20) on `screen` (earlier rows on screen 0), that
// screen's strings, the hub's table at its fixed far address (the window
// and seven buttons in a column with the module's own registered
// callbacks) and its start-up links. Esc leaves the deck.
void plant_flight_deck(ShellRig& rig, int module, int service, int screen);

}  // namespace kit

namespace kit {

// The hub on the shell rig (over a MainMenuKit's screen table): the name
// parts, module 0's table whose row `service` puts the button group at
// (X, Y) on background `screen` (the rows before it on screen 0), the
// pilot's service, and the table at its fixed far address: entry 0 the
// window (200 x 150, the module's own callback), buttons 1-7 in a column
// inside it with the module's button callback; fd_init's links.
class FltDeckKit {
 public:
  static constexpr int X = 30, Y = 20;
  FltDeckKit(ShellRig& rig, uint16_t screen, uint8_t service = 1);
  // Button b (1-7) on the screen, and a click on it.
  static ShellRect button(int b);
  static std::vector<ShellSample> click(int b);
};

}  // namespace kit

namespace kit {

// A career pilot whose schedule asks for a mission the generator builds:
// the patrol world of kit_lm_patrols installed on the game (service A's
// fighters may fly two formations, kit_lm_quick_missions), the formation
// table of module 0 with formations 0-23 ("FORM<i>", planes 2-4 in a
// line; ships kit names), the mission types with the schedule's weight
// index 2 a patrol, and the pilot record: service A's fighter squadron
// without a schedule key, both days lmqm_day(), rank 0, the fighter, and
// the career seed; today is a valid date. The world-position file stays
// open (wd_close).
void fltdeck_patrol_pilot(LmGame& g, MiniCampaign& mc, uint16_t seed);

// The same pilot with a career that goes on after the mission: campaign 0
// of module 0 (1 May to 31 December 1942, around the pilot's day) has the
// fighter squadron alone, whose schedule has a period of
// FLTDECK_CAREER_MISSIONS missions from the pilot's day to the next
// element FLTDECK_CAREER_PERIOD days later; the pilot's schedule stands at
// the period's start with one mission left after this one, the next
// FLTDECK_CAREER_PERIOD / FLTDECK_CAREER_MISSIONS days on.
inline constexpr uint16_t FLTDECK_CAREER_PERIOD = 10;
inline constexpr int8_t FLTDECK_CAREER_MISSIONS = 2;
void fltdeck_patrol_career(LmGame& g, MiniCampaign& mc, uint16_t seed);

}  // namespace kit
