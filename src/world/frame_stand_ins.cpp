// Stand-ins, each replaced by the routine of its own subsystem when that
// is built: flak_visible_test by the anti-aircraft fire. parachute_draw is
// the simulation's (sim/parachutes.cpp).
#include "world/frame_stand_ins.h"

void flak_visible_test(far_ptr, uint16_t) {}
