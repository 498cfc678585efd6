// The table through which the mission world reaches the cockpit.
#include "sim/cockpit_calls.h"

namespace {
cockpit_calls_t ckc_calls;
bool ckc_set = false;
}  // namespace

cockpit_calls_t& cockpit_calls() {
  if (!ckc_set) cockpit_calls_reset();
  return ckc_calls;
}

void cockpit_calls_reset() {
  ckc_calls = cockpit_calls_default;
  ckc_set = true;
}
