// What the simulation calls of the flight shell: the cockpit messages,
// scoring and weapon camera of the shell_calls table (texts and messages
// are the string pool's and the message slots'; the guns' jam is the
// simulation step's; scoring and the weapon camera's note are the shell's
// own), and the message lines' clearing that the engine model calls when
// the player's plane breaks up.
#include "flight/messages.h"
#include "flight/score_credit.h"
#include "flight/sim_step.h"
#include "flight/str_pool.h"
#include "flight/views.h"
#include "sim/engines.h"
#include "sim/shell_calls.h"

shell_calls_t shell_calls_default = {str, msg_show, guns_jammed, wcam_note_weapon, kill_credit, target_credit};

namespace {

[[maybe_unused]] const bool engine_msg_clear_registered = (engine_calls_default_msg_clear_all(msg_clear_all), true);

}  // namespace
