// The cockpit messages, scoring and weapon camera that the simulation
// calls are the flight shell's: texts and messages are the string pool's
// and the message slots'; the guns' jam is the simulation step's; scoring
// and the weapon camera's note are the shell's own.
#include "flight/messages.h"
#include "flight/score_credit.h"
#include "flight/sim_step.h"
#include "flight/str_pool.h"
#include "flight/views.h"
#include "sim/shell_calls.h"

shell_calls_t shell_calls_default = {str, msg_show, guns_jammed, wcam_note_weapon, kill_credit, target_credit};
