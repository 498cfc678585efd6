// A career pilot's schedule over a year: squad_sched_init on day 0, then
// squad_sched_next mission by mission until the schedule ends, for a
// squadron active all year (a status change ends a schedule, so there is
// none before day 365) with twelve monthly periods of 10 missions. Each
// step walks the schedule list and the status list from their starts.
// Reported, not enforced: a year of ~120 missions well under 1 ms.
#include "bench_scope.h"

#ifdef VRNH_BENCH_HAS_KIT
#include <cstdint>
#include <string>

#include "campaign/squad_schedule.h"
#include "campaign/squadrons.h"
#include "core/mem.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_modules.h"
#include "kit/kit_lm_squads.h"

namespace bench_squad_schedule {

namespace {

kit::SquadEntry year_squadron() {
  kit::SquadEntry s;
  s.name = "Bench";
  s.name2 = "B";
  s.status = {{0, 0}, {365, 1}};
  s.aircraft = {{0, 1}};
  s.station = {{0, 1}};
  for (uint16_t m = 0; m < 12; ++m) s.schedule.push_back({static_cast<uint16_t>(30 * m), 10, 0, -1});
  return s;
}

void BM_SquadSchedNextOverAYear(benchmark::State& state) {
  kit::LmGame g;
  kit::MiniCampaign mc;
  kit::add_squadrons(mc);
  mc.install(g);
  kit::write_lm_module(g.dir(), kit::LMQ_SQUAD, kit::LMC_EXT, 0, kit::squad_module_file({year_squadron()}));
  squad_open();
  const uint16_t sched = g.str(std::string(SCHEDULE_REC_BYTES, 'x'));
  int64_t missions = 0;
  for (auto _ : state) {
    ds_wr16(static_cast<uint16_t>(sched + SCH_KEY), 0xFFFF);
    squad_sched_init(0, sched, 0);
    int n = 0;
    while (squad_sched_next(0, sched) != 0 && n < 1000) ++n;
    missions = n;
  }
  state.counters["missions"] = static_cast<double>(missions);
  squad_close();
}
VRNH_BENCHMARK(BM_SquadSchedNextOverAYear);

}  // namespace

}  // namespace bench_squad_schedule
#endif
