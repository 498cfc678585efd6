// Dated-list searches on 1,000-element lists: list_find_dated for a day in
// the last span (the whole list walked) and keyed_lookup for a key whose
// sequence is interleaved with three others, at a day of its last element
// (goal: both well under 50 us). Reported, not enforced.
#include "bench_scope.h"

#ifdef VRNH_BENCH_HAS_KIT
#include <string>
#include <vector>

#include "campaign/counted_stream.h"
#include "campaign/dated_list.h"
#include "core/mem.h"
#include "kit/kit_bytes.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_lists.h"

namespace bench_dated_list {

namespace {

constexpr int ELEMS = 1000;

// Elements {u16 day, u8 key}: days 10 apart, keys 0-3 in turn.
far_ptr read_list(kit::LmGame& g) {
  std::vector<kit::Bytes> elems;
  for (int i = 0; i < ELEMS; ++i) {
    kit::Bytes e;
    kit::push16(e, static_cast<uint32_t>(10 * i));
    e.push_back(static_cast<uint8_t>(i % 4));
    elems.push_back(e);
  }
  const far_ptr list = make_far(cur_dgroup, g.str(std::string(DATED_LIST_BYTES, 'h')));
  emd_open(kit::lm_list_file(g, "BENCH.DAT", kit::lm_raw_list(3, elems)));
  list_read(list, 3, 0);
  emd_close(0);
  return list;
}

void BM_ListFindDated(benchmark::State& state) {
  kit::LmGame g;
  const far_ptr list = read_list(g);
  for (auto _ : state) benchmark::DoNotOptimize(list_find_dated(list, 10 * (ELEMS - 1) - 5));
}
VRNH_BENCHMARK(BM_ListFindDated)->Unit(benchmark::kMicrosecond);

void BM_KeyedLookup(benchmark::State& state) {
  kit::LmGame g;
  const far_ptr list = read_list(g);
  int16_t found = 0;
  for (auto _ : state) benchmark::DoNotOptimize(keyed_lookup(list, 2, 3, 10 * (ELEMS - 1), 0xFFFF, found));
}
VRNH_BENCHMARK(BM_KeyedLookup)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace bench_dated_list
#endif
