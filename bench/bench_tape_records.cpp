// The tape's controls records: a mix of busy and quiet frames coded onto a
// tape through the eight tables, then decoded and taken back (aim: 1 µs
// or less per record each way, reported per record).
#ifdef VRNH_BENCH_HAS_KIT
#include "bench_scope.h"

#include <cstdint>
#include <string>
#include <vector>

#include "core/mem.h"
#include "flight/tape_reader.h"
#include "flight/vcr_session.h"
#include "flight/tape_writer.h"
#include "kit/kit.h"
#include "kit/kit_tape.h"

namespace bench_tape_records {

namespace {

constexpr int RECORDS = 4096;

kit::TapeControls frame(int i) {
  kit::TapeControls c;
  c.frame_len = static_cast<uint16_t>(14 + i % 3);
  if (i % 2 == 0) c.stick_x = static_cast<int16_t>(i % 63 - 31), c.stick_y = static_cast<int16_t>(i % 17 - 8);
  if (i % 5 == 0) c.rudder = static_cast<int16_t>(i % 31 - 15);
  if (i % 7 == 0) c.buttons = 1;
  if (i % 50 == 0) c.command = 24;
  if (i % 11 == 0) c.throttle_step = static_cast<int8_t>(i % 2 ? 1 : -1);
  return c;
}

void BM_controls_records_put_then_get(benchmark::State& st) {
  kit::catch_fatal_and_exit();
  kit::TapeGame g({.cache = 0x4000, .buffer = 0x0800});
  ds_wr8(KV_VCR_SESSION_MODE, 2);  // playing: no trace line
  g.script("S");
  const uint16_t name = g.name("B.TAP");
  std::vector<uint16_t> recs;
  for (int i = 0; i < 64; ++i) {
    const std::string b = kit::controls_bytes(frame(i));
    recs.push_back(g.f().plant(std::vector<uint8_t>(b.begin(), b.end())));
  }
  const uint16_t words = g.f().plant(std::vector<uint8_t>(4, 0)), dest = g.f().plant(std::vector<uint8_t>(20, 0));
  for (auto _ : st) {
    rec_begin(name);
    for (int i = 0; i < RECORDS; ++i) vcr_put(0, recs[static_cast<size_t>(i) % recs.size()]);
    vcr_put(4, 0);
    rec_finish();
    play_open(name);
    int taken = 0;
    while (vcr_get(words, static_cast<uint16_t>(words + 2)) == 0) taken += vcr_take(dest, 20);
    play_close();
    benchmark::DoNotOptimize(taken);
  }
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations()) * RECORDS);
}
VRNH_BENCHMARK(BM_controls_records_put_then_get)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace bench_tape_records
#endif
