// The flight program's services above this folder as its main routine
// reaches them.
#include "dos/kv_flight_hooks.h"

#include "core/host/host.h"

// Forwards calls through one global table, read anew at each call; its null defaults are
// constant-initialised, so entries filled by other files' static initialisers are not wiped.
kv_flight_hooks kv_flight;

// Entries left null in hooks replace filled ones too, since the whole struct is assigned.
kv_flight_hooks kv_flight_set(const kv_flight_hooks& hooks) {
  const kv_flight_hooks old = kv_flight;
  kv_flight = hooks;
  return old;
}

namespace {

// Only checks and returns the pointer; the wrapper's second parentheses make the call.
template <class F>
F need(F fn, const char* name) {
  if (!fn) host_fatal("%s is not ported", name);
  return fn;
}

}  // namespace

void kv_sim_init() { need(kv_flight.sim_init, "sim_init")(); }
void kv_sim_shutdown() { need(kv_flight.sim_shutdown, "sim_shutdown")(); }
void kv_vcr_session(int16_t mode) { need(kv_flight.vcr_session, "vcr_session")(mode); }
void kv_controls_apply() { need(kv_flight.controls_apply, "controls_apply")(); }
void kv_simprefs_save() { need(kv_flight.simprefs_save, "simprefs_save")(); }
void kv_read_front() { need(kv_flight.read_front, "read_front")(); }
void kv_write_back() { need(kv_flight.write_back, "write_back")(); }
void kv_copy_screen() { need(kv_flight.copy_screen, "copy_screen")(); }
void kv_gfx_flip(uint16_t wait) { need(kv_flight.gfx_flip, "gfx_flip")(wait); }
