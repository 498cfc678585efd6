// Temporary: the state registrations that the self-test calls, until the
// dogfight and tactics files bring their own.
#include "sim/brain_class.h"
#include "sim/dogfight_states.h"
#include "sim/tactics.h"

void dogfight_register() { class_register_n(DF_STATE_COUNT, KV_DF_LIST); }
void tactics_register() { class_register_n(5, 0x12D4); }
void tactic1027_register() { class_register_n(5, 0x15C4); }
void hold_register() { class_register_n(2, 0x161E); }
