#include "sim/flight_calls.h"

#include "core/host/host.h"
#include "core/mem.h"

namespace {

void no_radio(int16_t, uint16_t, int16_t) {}
void no_end(uint8_t) {}
void no_warn_init(uint16_t, int16_t, int16_t, int16_t) {}
void no_warn_tick(uint16_t) {}
uint16_t no_target() { return 0; }
int32_t no_vcr_frame() { host_fatal("vcr_frame is not ported"); }
int16_t addon1_word() { return static_cast<int16_t>(ds_rd16(KV_ADDON1_USED)); }

int16_t (*g_addon1_default)() = addon1_word;
int32_t (*g_vcr_frame_default)() = no_vcr_frame;
uint16_t (*g_target_default)() = no_target;
void (*g_warn_init_default)(uint16_t, int16_t, int16_t, int16_t) = no_warn_init;
void (*g_warn_tick_default)(uint16_t) = no_warn_tick;
void (*g_end_request_default)(uint8_t) = no_end;
void (*g_radio7_default)(int16_t, uint16_t, int16_t) = no_radio;
void (*g_radio5_default)(int16_t, uint16_t, int16_t) = no_radio;

// Table and defaults are initialised with plain function addresses, so they are set before any
// static initialiser in another file can register a routine.
flight_calls_t g_calls = {no_radio, no_radio, no_end, no_warn_init, no_warn_tick, no_target, no_vcr_frame, addon1_word};

}  // namespace

flight_calls_t& flight_calls() { return g_calls; }

void flight_calls_reset() {
  g_calls = {g_radio7_default,   g_radio5_default, g_end_request_default, g_warn_init_default, g_warn_tick_default,
             g_target_default,   g_vcr_frame_default, g_addon1_default};
}

void flight_calls_default_addon1(int16_t (*fn)()) {
  // The comparison must come before the default changes: an entry equal to the old default follows
  // the new one, while an entry replaced by a test recorder stays until flight_calls_reset. The
  // other registration functions keep the same order.
  if (g_calls.addon1_flag == g_addon1_default) g_calls.addon1_flag = fn;
  g_addon1_default = fn;
}

void flight_calls_default_vcr_frame(int32_t (*fn)()) {
  if (g_calls.vcr_frame == g_vcr_frame_default) g_calls.vcr_frame = fn;
  g_vcr_frame_default = fn;
}

void flight_calls_default_view_outside_target(uint16_t (*fn)()) {
  if (g_calls.view_outside_target == g_target_default) g_calls.view_outside_target = fn;
  g_target_default = fn;
}

void flight_calls_default_warn(void (*init)(uint16_t, int16_t, int16_t, int16_t), void (*tick)(uint16_t)) {
  if (g_calls.warn_init == g_warn_init_default) g_calls.warn_init = init;
  if (g_calls.warn_tick == g_warn_tick_default) g_calls.warn_tick = tick;
  g_warn_init_default = init;
  g_warn_tick_default = tick;
}

void flight_calls_default_end_request(void (*fn)(uint8_t)) {
  if (g_calls.end_request == g_end_request_default) g_calls.end_request = fn;
  g_end_request_default = fn;
}

void flight_calls_default_radio(void (*queue7)(int16_t, uint16_t, int16_t), void (*queue5)(int16_t, uint16_t, int16_t)) {
  if (g_calls.radio_queue7 == g_radio7_default) g_calls.radio_queue7 = queue7;
  if (g_calls.radio_queue5 == g_radio5_default) g_calls.radio_queue5 = queue5;
  g_radio7_default = queue7;
  g_radio5_default = queue5;
}
