#include "sim/flight_calls.h"

namespace {

void no_radio(int16_t, uint16_t, int16_t) {}
void no_end(uint8_t) {}
void no_warn_init(uint16_t, int16_t, int16_t, int16_t) {}
void no_warn_tick(uint16_t) {}
uint16_t no_target() { return 0; }

flight_calls_t g_calls = {no_radio, no_end, no_warn_init, no_warn_tick, no_target};

}  // namespace

flight_calls_t& flight_calls() { return g_calls; }

void flight_calls_reset() { g_calls = {no_radio, no_end, no_warn_init, no_warn_tick, no_target}; }
