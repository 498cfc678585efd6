#include "sim/flight_calls.h"

namespace {
flight_calls_t g_calls;
bool g_set = false;
}  // namespace

flight_calls_t& flight_calls() {
  if (!g_set) flight_calls_reset();
  return g_calls;
}

void flight_calls_reset() {
  g_calls = flight_calls_default;
  g_set = true;
}
