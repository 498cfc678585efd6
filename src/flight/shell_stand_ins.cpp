// The cockpit messages, scoring and weapon camera that the simulation
// calls are the flight shell's: until the messages are built they do
// nothing and find no text. The guns' jam is the simulation step's;
// scoring and the weapon camera's note are the shell's own.
#include "flight/score_credit.h"
#include "flight/sim_step.h"
#include "flight/views.h"
#include "sim/shell_calls.h"

namespace {

far_ptr no_text(int16_t, int16_t) { return 0; }
void no_message(far_ptr, int16_t, far_ptr) {}

}  // namespace

shell_calls_t shell_calls_default = {no_text,        no_message,     guns_jammed,
                                     wcam_note_weapon, kill_credit,    target_credit};
