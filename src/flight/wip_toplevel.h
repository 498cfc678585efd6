// Temporary: the mission life cycle (flight/sim_runtime.h) is being built
// beside the top level. Until it lands, its four routines are stand-ins
// that stop the game as not ported, or, while a test sets the hook, report
// each call to it ("name arg ..." in decimal) and return.
#pragma once

#include <string>

extern void (*wip_life_hook)(const std::string& call);
