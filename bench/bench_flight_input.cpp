// One frame's input: the poll of keyboard, mouse and joystick values into
// the raw record and the controls record made from it, with the sample
// key bindings planted and a key in the queue every fourth frame (the
// table walk). Goal: both within 2 microseconds.
#ifdef VRNH_BENCH_HAS_KIT
#include "bench_scope.h"

#include "dos/kv_shell_services.h"
#include "flight/controls_map.h"
#include "flight/input_devices.h"
#include "flight/input_poll.h"
#include "kit/kit_dev.h"
#include "kit/kit_flight_input.h"

namespace bench_flight_input {

namespace {

void BM_input_poll_and_controls_map(benchmark::State& st) {
  kit::InputRig r;
  kit::plant_key_bindings(kit::fi_sample_bindings());
  kit::plant_sample_cursor_tables();
  r.mouse(true);
  mouse_flight_set(0);
  input_reset();
  controls_reset();
  uint32_t frame = 0;
  for (auto _ : st) {
    if ((frame & 3) == 0) {
      st.PauseTiming();
      kit::key_tap(uint8_t{0x0D});
      st.ResumeTiming();
    }
    r.set_ticks(1000 + 4 * ++frame);
    input_poll(r.raw);
    benchmark::DoNotOptimize(controls_map(r.controls, r.raw));
  }
}
VRNH_BENCHMARK(BM_input_poll_and_controls_map);

}  // namespace

}  // namespace bench_flight_input
#endif
