// The cockpit messages, scoring and weapon camera that the simulation
// calls are the flight shell's: until the messages and the weapon camera
// are built they do nothing and find no text. The guns' jam is the
// simulation step's; scoring is the shell's own.
#include "flight/score_credit.h"
#include "flight/sim_step.h"
#include "sim/shell_calls.h"

namespace {

far_ptr no_text(int16_t, int16_t) { return 0; }
void no_message(far_ptr, int16_t, far_ptr) {}
void no_weapon_note(far_ptr) {}

}  // namespace

shell_calls_t shell_calls_default = {no_text,        no_message,     guns_jammed,
                                     no_weapon_note, kill_credit,    target_credit};
