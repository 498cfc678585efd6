// The cockpit messages, scoring and weapon camera that the simulation
// calls are the flight shell's: texts and messages are the string pool's
// and the message slots'; until the weapon camera is built its note does
// nothing. The guns' jam is the simulation step's; scoring is the shell's
// own.
#include "flight/messages.h"
#include "flight/score_credit.h"
#include "flight/sim_step.h"
#include "flight/str_pool.h"
#include "sim/shell_calls.h"

namespace {

void no_weapon_note(far_ptr) {}

}  // namespace

shell_calls_t shell_calls_default = {str,            msg_show,       guns_jammed,
                                     no_weapon_note, kill_credit,    target_credit};
