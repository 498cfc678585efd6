// The radio, end request, repeating warnings and outside camera that the
// simulation calls are the flight shell's: until the shell is built they
// do nothing and watch nothing.
#include "sim/flight_calls.h"

namespace {

void no_radio(int16_t, uint16_t, int16_t) {}
void no_end(uint8_t) {}
void no_warn_init(uint16_t, int16_t, int16_t, int16_t) {}
void no_warn_tick(uint16_t) {}
uint16_t no_outside_target() { return 0; }

}  // namespace

flight_calls_t flight_calls_default = {no_radio, no_end, no_warn_init, no_warn_tick, no_outside_target};
