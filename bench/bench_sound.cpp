// The sound player's service tick and channel remapping with 16 playing
// nodes (aim: well under 20 us each), and one second of audio through the
// stream's callback with the chip and the player, beside the chip alone
// (reported as percent of one core by the seconds-per-second counter).

#include "bench_scope.h"

#ifdef VRNH_BENCH_HAS_KIT
#include <vector>

#include "core/host/host.h"
#include "core/host/host_test.h"
#include "kit/kit_player.h"
#include "sound/adl_driver.h"
#include "sound/snd_player.h"

namespace bench_sound {

namespace {

// 16 nodes of two looping channels each, notes every few ticks.
void sixteen_nodes() {
  for (int i = 0; i < 16; ++i) {
    std::vector<kit::Bytes> tracks;
    for (uint8_t ch = 0; ch < 2; ++ch) {
      kit::Bytes t = kit::track_header(ch, 1, 0, 127, 64, 0);
      for (int b : {0x90, 60 + i, 0x60, 0x03, 0x80, 60 + i, 0, 0x02, 0xFC})
        t.push_back(static_cast<uint8_t>(b));
      tracks.push_back(t);
    }
    const far_ptr n = kit::PlayerRig::node(i, kit::device_list(tracks), static_cast<uint8_t>(i));
    nd_wr8(n, N_LOOP, 1);
    snd_node_play(n, 0);
  }
}

void BM_PlayerService16Nodes(benchmark::State& state) {
  kit::PlayerRig rig;
  sixteen_nodes();
  for (auto _ : state)
    player_service();
}
VRNH_BENCHMARK(BM_PlayerService16Nodes);

void BM_Remap16Nodes(benchmark::State& state) {
  kit::PlayerRig rig;
  sixteen_nodes();
  for (auto _ : state) {
    host_audio_guard g;
    p_remap();
  }
}
VRNH_BENCHMARK(BM_Remap16Nodes);

void one_second(benchmark::State& state, bool with_player) {
  kit::PlayerRig rig;
  if (with_player)
    sixteen_nodes();
  snd_opl_write = host_opl_write;
  host_test_set_opl_generator(nullptr);
  host_test_audio_reset();
  host_set_sound_service(with_player ? player_service : nullptr);
  std::vector<uint8_t> buf(49716 * 4);
  for (auto _ : state)
    host_audio_render(buf.data(), static_cast<int>(buf.size()));
  host_set_sound_service(nullptr);
  state.counters["audio_s_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_OneSecondChipAlone(benchmark::State& state) { one_second(state, false); }
void BM_OneSecondChipAndPlayer(benchmark::State& state) { one_second(state, true); }
VRNH_BENCHMARK(BM_OneSecondChipAlone)->Unit(benchmark::kMillisecond);
VRNH_BENCHMARK(BM_OneSecondChipAndPlayer)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace bench_sound
#endif
