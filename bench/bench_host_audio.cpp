// The audio stream's callback with the OPL3 chip rendering nine sounding
// voices: seconds of audio rendered per CPU second, by request size.

#include "bench_scope.h"

#include <cstdint>
#include <vector>

#include "core/host/host.h"
#include "core/host/host_test.h"

namespace bench_host_audio {

namespace {

void key_on_all_voices() {
  for (int ch = 0; ch < 9; ++ch) {
    const int mod = (ch / 3) * 8 + ch % 3;
    const int car = mod + 3;
    const int writes[][2] = {
        {0x20 + mod, 0x21}, {0x20 + car, 0x21}, {0x40 + mod, 0x10}, {0x40 + car, 0x00},
        {0x60 + mod, 0xF4}, {0x60 + car, 0xF4}, {0x80 + mod, 0x24}, {0x80 + car, 0x24},
        {0xC0 + ch, 0x06},  {0xA0 + ch, 0x40 + 16 * ch},           {0xB0 + ch, 0x31},
    };
    for (auto& w : writes) host_opl_write(w[0], w[1]);
  }
}

// A service that touches the chip the way a music player's tick does.
int g_tick = 0;
void music_tick() {
  const int ch = g_tick++ % 9;
  host_opl_write(0xB0 + ch, 0x11);
  host_opl_write(0xA0 + ch, 0x40 + (g_tick & 0x7F));
  host_opl_write(0xB0 + ch, 0x31);
}

void BM_AudioCallbackOpl(benchmark::State& state) {
  host_test_set_opl_generator(nullptr);
  host_test_audio_reset();
  key_on_all_voices();
  host_set_sound_service(music_tick);
  const int nbytes = static_cast<int>(state.range(0));
  std::vector<uint8_t> buf(static_cast<size_t>(nbytes));
  for (auto _ : state) {
    host_audio_render(buf.data(), nbytes);
    benchmark::DoNotOptimize(buf.data());
    benchmark::ClobberMemory();
  }
  host_set_sound_service(nullptr);
  const double seconds = static_cast<double>(state.iterations()) * (nbytes / 4) / 49716.0;
  // A rate counter is divided by the CPU time of the run.
  state.counters["audio_s_per_cpu_s"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
  state.SetBytesProcessed(state.iterations() * nbytes);
}
VRNH_BENCHMARK(BM_AudioCallbackOpl)->Arg(4 * 256)->Arg(4 * 1024)->Arg(4 * 4096);

}  // namespace

}  // namespace bench_host_audio
