// The career events between two missions, over two modules' files of 490
// records each (two files of 1,000 records would each need a gathering
// buffer larger than one far block, which skips them): events_run with one
// record in ten applying (a medal and a dated event in every twenty), a mix
// of keyed and dated events, gathered, filtered, sorted and played
// (without a script or a text, so the clear and wipe of each event's screen
// remain); the same files where none applies (the gathering and the filters
// alone); and the sort of 150 records. The sort works on a copy of the
// kept records in the near heap, which the shell rig's data segment holds
// for about 140 records beside the files' buffers and fonts and about 190
// alone. Reported, not enforced: a player sees a handful of events, so aim
// under 1 ms for the gathering and filters and under 0.1 ms for the sort.
#ifdef VRNH_BENCH_HAS_KIT
#include "bench_scope.h"

#include <vector>

#include "campaign/pilot_rec.h"
#include "campaign/shell_util.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "dos/rtl_stdlib.h"
#include "kit/kit_events.h"
#include "kit/kit_shell.h"
#include "shell/events.h"
#include "shell/roster.h"

namespace bench_events {

namespace {

constexpr int BEV_RECORDS = 490;

struct TwoModules {
  kit::ShellRig rig;
  kit::EventsKit ev{rig};
  TwoModules() {
    rig.lm().modules(0x02, 2);
    events_init_fonts();
    ds_wr8(LM_EV_TEXT_MODULE, EV_NO_MODULE);
    ds_wr16(LM_ROSTER_COUNT, 1);
    ds_wr8(LM_EV_MEDAL, 3);
    for (const int module : {0, 2}) {
      kit::CareerEventFile f;
      for (int i = 0; i < BEV_RECORDS; ++i) {
        kit::CareerEvent e;
        e.script = "NONE";
        if (i % 10 == 0) {
          e.kind = CE_MEDAL;
          e.key = static_cast<int16_t>(3 + (i / 10) % 2 * 7);  // every other one the flight's medal
        } else {
          const bool kept = i % 20 == 5;  // one in twenty within the bound
          e.kind = CE_DATED;
          e.first_day = static_cast<uint16_t>(1000 + (i * 37) % 50);
          e.last_day = static_cast<uint16_t>(i % 3 == 0 ? 0 : 1100);
          e.missions_min = static_cast<int16_t>(kept ? 0 : 20);
          e.id = static_cast<uint8_t>(kept ? i / 10 + 64 * module : 255);
        }
        f.events.push_back(e);
      }
      ev.file(module, f);
    }
  }
  void reset_pilot() {
    for (uint16_t i = 0; i < PILOT_REC_BYTES; ++i) ds_wr8(static_cast<uint16_t>(LM_PILOT + i), 0);
    ds_wr16(LM_PILOT + PR_MISSIONS, 5);
    ds_wr16(LM_PILOT + PR_SQUADRON, 0xFFFF);
  }
};

void BM_events_run_2x490_records(benchmark::State& st) {
  TwoModules m;
  for (auto _ : st) {
    m.reset_pilot();  // the dated events unseen again
    events_run(1000, 1060, 0);
  }
  st.counters["events"] = ds_rd16(LM_EV_COUNT);
}
VRNH_BENCHMARK(BM_events_run_2x490_records)->Unit(benchmark::kMillisecond);

// The same files for a flight and days none of them applies to: the
// gathering and the filters alone.
void BM_events_gather_2x490_records_none_kept(benchmark::State& st) {
  TwoModules m;
  ds_wr8(LM_EV_MEDAL, 99);
  for (auto _ : st) {
    m.reset_pilot();
    events_run(500, 560, 0);
  }
  st.counters["events"] = ds_rd16(LM_EV_COUNT);
}
VRNH_BENCHMARK(BM_events_gather_2x490_records_none_kept)->Unit(benchmark::kMillisecond);

// The sort alone: 150 records in a scrambled order through rtl_qsort and
// event_compare.
void BM_events_sort_150_records(benchmark::State& st) {
  kit::ShellRig rig;
  std::vector<uint8_t> bytes;
  constexpr uint16_t n = 150;
  for (int i = 0; i < n; ++i) {
    kit::CareerEvent e;
    e.kind = static_cast<uint8_t>(i % 7 == 0 ? 1 + i % 4 : CE_DATED);
    e.key = static_cast<int16_t>((i * 131) % 97);
    e.first_day = static_cast<uint16_t>(1000 + (i * 37) % 300);
    e.last_day = static_cast<uint16_t>((i * 53) % 400);
    const kit::Bytes b = kit::career_event_bytes(e);
    bytes.insert(bytes.end(), b.begin(), b.end());
  }
  const uint16_t near = xmalloc(static_cast<uint16_t>(bytes.size()));
  for (auto _ : st) {
    st.PauseTiming();
    for (size_t i = 0; i < bytes.size(); ++i) ds_wr8(static_cast<uint16_t>(near + i), bytes[i]);
    st.ResumeTiming();
    rtl_qsort(near, n, CAREER_EVENT_BYTES, codeptr_far(FA_EV_COMPARE));
  }
  xfree(near);
}
VRNH_BENCHMARK(BM_events_sort_150_records)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace bench_events
#endif
