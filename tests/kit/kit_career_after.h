// Kit for the career's progress after a mission on the shell rig: a
// career in the mini campaign's ISLAND WAR (module 2) with the squadron
// card's squadrons, stations and aircraft, a second campaign of the
// module after it and a third that no squadron with missions belongs to,
// and a campaign of module 0's set in 1945 (another set to join);
// the pilot planted as the roster's only pilot; the next draws of the
// shell's random generator planted; and, for the runs that reach the
// screens, the text boxes, the squadron card, the station map and the
// decision screen with the end-of-campaign strings.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/kit_campsel.h"
#include "kit/kit_careermenu.h"
#include "kit/kit_roster.h"
#include "kit/kit_shell.h"
#include "kit/kit_textbox.h"

namespace kit {

// The next bounded draws of the shell's generator answer these raw values
// in order (at most 28; rng_below(n) gives value % n).
void plant_shell_rng_draws(const std::vector<uint16_t>& values);
// Draws made since the counter was last read this way.
uint16_t shell_rng_counter();

class CareerAfterKit {
 public:
  // With `screens` the end-of-campaign and squadron-news screens are
  // planted too (text boxes, card, map, decision).
  CareerAfterKit(ShellRig& rig, bool screens = false);
  CareerAfterKit(const CareerAfterKit&) = delete;
  CareerAfterKit& operator=(const CareerAfterKit&) = delete;

  ShellRig& rig;
  CampSelKit cs;
  std::unique_ptr<TextBoxKit> tb;
  std::unique_ptr<DecisionKit> dec;

  // Campaign ids: ISLAND WAR, LATE WAR (service B, after ISLAND WAR),
  // QUIET WAR (lists squadrons 0 and 1 only, neither with a mission in
  // 1944), and their last days.
  int16_t island = -1, late = -1, quiet = -1;
  uint16_t island_end = 0, late_end = 0;

  // The carrier squadron's first day (lmq_carrier_day0) and the
  // squadron ids of the squadron card's kit.
  uint16_t day0 = 0;

  // A pilot of service B in module 2's set, campaign `campaign`, in
  // `squadron`, at `cur_day` with the next mission on `next_day`, its
  // squadron's aircraft and station of that day unless given; the only
  // pilot of the roster (slot 0), planted as the current pilot. DS:4304h
  // := first_unwalked.
  LmPilot pilot(int16_t campaign, int16_t squadron, uint16_t next_day, uint16_t cur_day, uint16_t first_unwalked,
                int16_t aircraft = -1, int16_t station = -1);
  // The result record's flags byte (+2) and word +14.
  static void result(uint8_t flags, int16_t word14);

  // The texts the screens show: the end-of-campaign box's body (string 0
  // of group 0 of the strings at DS:0694h/0699h) and the squadron move's
  // (group 3 of DS:06EBh's).
  static constexpr const char* END_TEXT = "THE CAMPAIGN IS OVER";
  static constexpr const char* MOVE_TEXT = "THE SQUADRON MOVES";
  // Samples that wait out a text box (its wait is DS:0E18h ticks).
  static std::vector<ShellSample> through_box();
  // Samples that leave the campaign's end text (its cancel button).
  static std::vector<ShellSample> through_end_text();
};

}  // namespace kit
