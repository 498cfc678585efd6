// The station map's label pass, run once per frame while the pointer lies
// in the map: 40 labels in a grid, the pointer stepping through their
// boxes so that labels are drawn on both pages and their backgrounds put
// back in turn, with the backgrounds saved again after every change of
// view. Reported, not enforced: aim well under 0.5 ms a frame.
#ifdef VRNH_BENCH_HAS_KIT
#include "bench_scope.h"

#include <string>
#include <utility>
#include <vector>

#include "core/mem.h"
#include "kit/kit_lm_bigmap.h"
#include "kit/kit_shell.h"
#include "kit/kit_shell_model.h"
#include "shell/bigmap.h"

namespace bench_bigmap {

namespace {

struct Labels {
  kit::ShellRig rig;
  kit::ShellLook look{rig.lm()};
  std::vector<std::pair<int16_t, int16_t>> pointers;
  Labels() {
    kit::plant_lm_bigmap_facts(rig.lm());
    std::vector<kit::PlaceLabelSpec> labels;
    std::string texts;
    for (int i = 0; i < 40; ++i) {
      const auto x = static_cast<int16_t>(10 + 34 * (i % 8)), y = static_cast<int16_t>(10 + 30 * (i / 8));
      labels.push_back({x, y, static_cast<int16_t>(x + 30), static_cast<int16_t>(y + 12),
                        static_cast<uint16_t>(texts.size()), static_cast<int16_t>(x + 2), static_cast<int16_t>(y + 1)});
      texts += "PLACE " + std::to_string(i) + '\0';
      pointers.emplace_back(static_cast<int16_t>(x + 17 + 5), static_cast<int16_t>(y + 20 + 5));
      pointers.emplace_back(static_cast<int16_t>(x + 17 + 5), static_cast<int16_t>(y + 20 + 20));
    }
    rig.dir().write(kit::lmb_label_path(), kit::map_label_file(labels, texts));
    bm_labels_load();
    ds_wr16(LM_BM_BITMAP, 0);
  }
  ~Labels() { bm_labels_free(); }
};

void BM_bm_labels_pass_40_labels(benchmark::State& st) {
  Labels l;
  size_t k = 0;
  int views = 0;
  for (auto _ : st) {
    // Every 64th frame the view changes, and the backgrounds are saved.
    if ((k & 63) == 0) {
      ds_wr8(LM_BM_VIEW, (views++ & 1) ? BM_VIEW_RIGHT : BM_VIEW_LEFT);
    }
    const auto& p = l.pointers[k++ % l.pointers.size()];
    bm_labels_pass(p.first, p.second);
  }
}
VRNH_BENCHMARK(BM_bm_labels_pass_40_labels)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace bench_bigmap
#endif
