// The text box's layout and drawing: tbox_draw of a body that flows to
// the tallest height the layout serves (18 lines of 7 pixels, under 128)
// in the template's text area, so that the box goes through its fitting
// steps before it is drawn, engraved, in the small font. Reported, not
// enforced: a box is drawn once per career event; aim under 2 ms.
#ifdef VRNH_BENCH_HAS_KIT
#include "bench_scope.h"

#include <string>

#include "campaign/shell_util.h"
#include "core/mem.h"
#include "kit/kit_dialog_pixels.h"
#include "kit/kit_shell.h"
#include "kit/kit_textbox.h"
#include "shell/alert.h"
#include "shell/draw.h"
#include "shell/drawtext.h"
#include "shell/textbox.h"

namespace bench_textbox {

namespace {

constexpr uint16_t TB_BODY_BYTES = 1024;

struct TallBody {
  kit::ShellRig rig;
  kit::TextBoxKit tb{rig};
  int lines = 0;
  TallBody() {
    kit::dialog_page_reset();
    ds_wr16(LM_TB_BODY_FONT, ds_rd16(LM_FONT_SMALL));
    ds_wr16(LM_TB_TITLE_FONT, ds_rd16(LM_FONT_BUTTON));
    const int16_t w = kit::TextBoxKit::TEMPLATE.w - TB_SIDES;
    // Words are added until the body flows to 18 lines at the template's
    // text width.
    const char* words[] = {"THE ", "SQUADRON ", "MOVES ", "TO ", "A ", "NEW ", "STATION, ", "AT ", "ONCE. "};
    const uint16_t buf = xmalloc(TB_BODY_BYTES);
    ds_wr16(LM_TB_BODY, buf);
    std::string body;
    for (int i = 0; lines < 18 && body.size() + 16 < TB_BODY_BYTES; ++i) {
      body += words[i % 9];
      for (size_t k = 0; k <= body.size(); ++k)
        ds_wr8(static_cast<uint16_t>(buf + k), k < body.size() ? static_cast<uint8_t>(body[k]) : 0);
      lm_font(LM_FONT_SMALL);
      lm_set_cur_rect({0, 0, w, 100});
      flow_setup(0, TB_LINE_H, 0);
      lines = flow_text(make_far(cur_dgroup, buf), 1, 0) / TB_LINE_H;
    }
  }
};

void BM_tbox_draw_127px_body(benchmark::State& st) {
  TallBody b;
  for (auto _ : st) {
    hs_load(LM_TB_TABLE, TB_ENTRY_BOX);
    tbox_draw();
  }
  st.counters["box_w"] = static_cast<int16_t>(ds_rd16(LM_TB_BOX_W));
  st.counters["box_h"] = static_cast<int16_t>(ds_rd16(LM_TB_BOX_H));
  st.counters["lines"] = b.lines;
}
VRNH_BENCHMARK(BM_tbox_draw_127px_body)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace bench_textbox
#endif
