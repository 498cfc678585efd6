// Stand-ins, each replaced by the routine of its own subsystem when that
// is built: flak_visible_test by the anti-aircraft fire, kv_sun_glare_583c
// and sun_dir by the spotting of the computer pilots. parachute_draw is the
// simulation's (sim/parachutes.cpp).
#include "world/frame_stand_ins.h"

void flak_visible_test(far_ptr, uint16_t) {}
int16_t kv_sun_glare_583c(uint16_t, uint16_t, uint32_t, int16_t, uint16_t) { return 0; }
int16_t sun_dir() { return 0; }
