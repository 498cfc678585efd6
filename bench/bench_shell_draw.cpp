// The mission shell's drawing toolkit on the back page: a full-screen tiled
// panel, an engraved text of 40 characters and a title plate. Reported,
// not enforced: screens draw these once per redraw, several to a screen;
// aim well under 1 ms each.
#ifdef VRNH_BENCH_HAS_KIT
#include "bench_scope.h"

#include "core/mem.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_text.h"
#include "kit/kit_dialog_pixels.h"
#include "kit/kit_shell.h"
#include "kit/kit_shell_model.h"
#include "shell/alert.h"
#include "shell/draw.h"

namespace bench_shell_draw {

namespace {

struct Shell {
  kit::ShellRig rig;
  kit::ShellLook look{rig.lm()};
  Shell() { kit::dialog_page_reset(); }
};

void BM_lm_tile_fill_full_screen(benchmark::State& st) {
  Shell s;
  for (auto _ : st) lm_tile_fill(0, 0, 320, 200);
}
VRNH_BENCHMARK(BM_lm_tile_fill_full_screen)->Unit(benchmark::kMicrosecond);

void BM_text_engrave_40_characters(benchmark::State& st) {
  Shell s;
  const uint16_t text = s.rig.str("ENGRAVED TEXT OF FORTY CHARACTERS, 1943!");
  gfx_font_select(static_cast<int16_t>(ds_rd16(LM_FONT_BUTTON)));
  for (auto _ : st) text_engrave(text, 0xC4, 0xC9, 0xC6, 20, 90);
}
VRNH_BENCHMARK(BM_text_engrave_40_characters)->Unit(benchmark::kMicrosecond);

void BM_draw_title_plate(benchmark::State& st) {
  Shell s;
  kit::HotspotSpec e;
  e.label_text = "MISSION BRIEFING";
  ds_wr32(LM_HS_ENTRY, s.rig.hotspot_table({e}));
  lm_set_cur_rect({20, 20, 280, 150});
  for (auto _ : st) draw_title_plate();
}
VRNH_BENCHMARK(BM_draw_title_plate)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace bench_shell_draw
#endif
