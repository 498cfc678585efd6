// Stand-ins, each replaced by the routine of its own subsystem when that
// is built: kv_sun_glare_583c and sun_dir by the spotting of the computer
// pilots. flak_visible_test is the anti-aircraft fire's (sim/flak.cpp),
// parachute_draw the simulation's (sim/parachutes.cpp).
#include "world/frame_stand_ins.h"

int16_t kv_sun_glare_583c(uint16_t, uint16_t, uint32_t, int16_t, uint16_t) { return 0; }
int16_t sun_dir() { return 0; }
