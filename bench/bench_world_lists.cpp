// The area's world lists in the flight program: macro_expand of a group of
// 32 members turned by a heading (goal: at most 1 us), and target_at_date
// over 100 target groups, the match in the last one (a scan of the whole
// list). Reported, not enforced.
#ifdef VRNH_BENCH_HAS_KIT
#include "bench_scope.h"

#include <string>
#include <vector>

#include "core/mem.h"
#include "dos/file_load.h"
#include "dos/kv_memory.h"
#include "kit/kit_chunk_prog.h"
#include "kit/kit_maths.h"
#include "kit/kit_stdlib.h"
#include "kit/kit_synth.h"
#include "kit/kit_world_files.h"
#include "world/macros.h"
#include "world/target_list.h"

namespace bench_world_lists {

namespace {

void BM_MacroExpand32(benchmark::State& state) {
  kit::SynthFlight f;
  kit::put_far_str(make_far(cur_dgroup, KV_READ_MODE), "rb");
  macros_alloc(31, 64);
  kit::MacroGroup g{"FLEET", {1, 2, 3}, {}};
  for (int i = 0; i < MACRO_EXPAND_MAX; ++i)
    g.members.push_back({.shape = static_cast<int16_t>(i + 1), .offset = {100 * i, -50 * i, 7}, .heading = 0});
  f.dir().write("AREA.MAC", kit::macro_file({g}));
  macros_load(f.str("AREA.MAC"));
  const uint16_t obj = f.plant(std::vector<uint8_t>(40, 0));
  ds_wr16(obj + GROUP_ID, GROUP_MACRO);
  ds_wr32(obj + GROUP_X, 123456);
  ds_wr32(obj + GROUP_Y, 654321);
  ds_wr16(obj + GROUP_HEADING, 0x2345);
  const far_ptr group = make_far(cur_dgroup, obj);
  for (auto _ : state) benchmark::DoNotOptimize(macro_expand(group));
}
VRNH_BENCHMARK(BM_MacroExpand32);

void BM_TargetAtDate100(benchmark::State& state) {
  kit::SynthFlight f;
  kit::ChunkVars chunks{f.prog()};
  kit::put_far_str(make_far(cur_dgroup, KV_TGT_HEADER_TAG), "THD:");
  kit::put_far_str(make_far(cur_dgroup, KV_TGT_LISTS_TAG), "TGL:");
  std::vector<kit::TargetGroup> groups(100);
  for (int i = 0; i < 100; ++i) {
    groups[i].id = static_cast<uint16_t>(i);
    groups[i].targets = {{1, {{1000 * i, 500, 0}}}};
    groups[i].lists234[1] = {{100, 1}, {200, 2}, {300, 3}, {400, 4}};
  }
  f.dir().write("AREA.WLD", kit::target_area_file(1, kit::target_lists_body(groups)));
  target_load(f.str("AREA.WLD"));
  const uint16_t pos = f.plant(std::vector<uint8_t>(12, 0));
  kit::put_lvec(pos, {99 * 1000 + 3, 497, 2});
  for (auto _ : state) benchmark::DoNotOptimize(target_at_date(pos, 250));
}
VRNH_BENCHMARK(BM_TargetAtDate100);

}  // namespace

}  // namespace bench_world_lists
#endif
