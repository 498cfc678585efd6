// The mission shell's flowed text: a 2 KB briefing with "$" breaks and
// substitutions flowed into a 300-pixel box in the small font, measured
// only, drawn plain and drawn engraved. Reported, not enforced: screens measure a text
// and then draw it once per redraw; aim under 1 ms each.
#ifdef VRNH_BENCH_HAS_KIT
#include "bench_scope.h"

#include <string>

#include "core/codeptr.h"
#include "core/mem.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_text.h"
#include "kit/kit_dialog_pixels.h"
#include "kit/kit_shell.h"
#include "kit/kit_shell_model.h"
#include "shell/draw.h"
#include "shell/drawtext.h"

namespace bench_flow_text {

namespace {

far_ptr bft_name = 0;
uint32_t bft_subst(uint16_t) { return bft_name; }

struct Briefing {
  kit::ShellRig rig;
  kit::ShellLook look{rig.lm()};
  far_ptr text = 0, subst = make_far(0x7E40, 0x0100);
  Briefing() {
    kit::dialog_page_reset();
    bft_name = make_far(cur_dgroup, rig.str("CAPTAIN SMITH"));
    codeptr_register_abs(subst, codeptr_thunk<bft_subst>);
    std::string s;
    const char* words[] = {"THE ", "CARRIER ", "GROUP, ", "%N, ", "WILL ", "STRIKE ", "AT  ", "DAWN. "};
    for (int i = 0; s.size() < 2048; ++i) s += i % 24 == 23 ? "$" : words[i % 8];
    s.resize(2047);  // with its NUL 2 KB, in the shell's far data
    kit::Bytes bytes(s.begin(), s.end());
    bytes.push_back(0);
    text = rig.far_plant(bytes);
    lm_font(LM_FONT_SMALL);
    drv_wr8(DRV_TEXT_FLAGS, TEXT_NO_BG);
    lm_set_cur_rect({10, 5, 300, 190});
  }
};

void BM_flow_text_2k_measured(benchmark::State& st) {
  Briefing b;
  flow_setup(0, 4, 0);
  for (auto _ : st) benchmark::DoNotOptimize(flow_text(b.text, 1, b.subst));
}
VRNH_BENCHMARK(BM_flow_text_2k_measured)->Unit(benchmark::kMicrosecond);

void BM_flow_text_2k_drawn(benchmark::State& st) {
  Briefing b;
  flow_setup(3, 4, 1);
  for (auto _ : st) benchmark::DoNotOptimize(flow_text(b.text, 1, b.subst));
}
VRNH_BENCHMARK(BM_flow_text_2k_drawn)->Unit(benchmark::kMicrosecond);

void BM_flow_text_2k_drawn_plain(benchmark::State& st) {
  Briefing b;
  flow_setup(0, 4, 1);
  for (auto _ : st) benchmark::DoNotOptimize(flow_text(b.text, 1, b.subst));
}
VRNH_BENCHMARK(BM_flow_text_2k_drawn_plain)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace bench_flow_text
#endif
