// The flight program's input polls as the graphics waits reach them.
#include "dos/flight_input.h"

#include "core/host/host.h"

namespace {

flight_input_hooks g_hooks;

}  // namespace

flight_input_hooks flight_input_set(const flight_input_hooks& hooks) {
  const flight_input_hooks old = g_hooks;
  g_hooks = hooks;
  return old;
}

int16_t flight_key_or_click() {
  if (!g_hooks.key_or_click) host_fatal("key_or_click is not ported");
  return g_hooks.key_or_click();
}

void flight_wait_key_release() {
  if (!g_hooks.wait_key_release) host_fatal("wait_key_release is not ported");
  g_hooks.wait_key_release();
}
