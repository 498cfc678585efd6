/*
 * Keeps one replaceable call table, copied from the defaults on first use or reset.
 */
#include "sim/shell_calls.h"

namespace {
shell_calls_t sc_g_calls;
bool g_set = false;
}  // namespace

shell_calls_t& shell_calls() {
  if (!g_set) shell_calls_reset();
  return sc_g_calls;
}

void shell_calls_reset() {
  sc_g_calls = shell_calls_default;
  g_set = true;
}
