// The end of a flown mission: results_write once, end to end (the outcome
// and the realism percent answered by the kit's recorder, the losses of a
// four-plane flight counted, the 36-byte file written into the game
// folder). Reported, not enforced: it runs once a mission; aim under 1 ms.
#ifdef VRNH_BENCH_HAS_KIT
#include "bench_scope.h"

#include "core/mem.h"
#include "flight/result_record.h"
#include "kit/kit_results.h"
#include "kit/kit_seam.h"

namespace bench_results_write {

namespace {

void BM_results_write_once(benchmark::State& st) {
  kit::ResultsWorld w;
  kit::SeamRecorder rec;
  const uint16_t p = w.plane({}), a = w.plane({}), b = w.plane({}), c = w.plane({});
  w.player(p, w.flight({p, a, b, c}));
  w.or8(a, 26, 0x01);
  rec.result("kv_realism_percent", 80);
  rec.result("aircraft_lost", 1);
  rec.pass("plane_is_down");
  ds_wr8(0x5C98, 1);
  for (auto _ : st) {
    rec.clear();
    results_write();
  }
}
VRNH_BENCHMARK(BM_results_write_once);

}  // namespace

}  // namespace bench_results_write
#endif
