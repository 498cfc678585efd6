// Stand-ins until the dogfight generators and the ready-made missions are
// merged: each stops saying what is missing. They are weak, so a branch
// that defines the real routine links without removing them; delete this
// file once both are on main.
#include <cstdint>

#include "campaign/mission_types.h"
#include "campaign/ready_missions.h"
#include "core/host/host.h"

__attribute__((weak)) void mission_dace(int16_t, int16_t) { host_fatal("mission_dace is not ported"); }
__attribute__((weak)) void mission_dsqd(int16_t, int16_t) { host_fatal("mission_dsqd is not ported"); }
__attribute__((weak)) void lm_mission_load(uint16_t, int16_t) { host_fatal("lm_mission_load is not ported"); }
__attribute__((weak)) void mission_write_script() { host_fatal("mission_write_script is not ported"); }
__attribute__((weak)) void lm_mission_free_1f06() { host_fatal("lm_mission_free_1f06 is not ported"); }
