// The mission shell's text boxes (module textbox): the box shown and
// waited on, the forms of it that career events, the viewer and the
// squadron screens open, and the template's two callbacks: the box, whose
// size follows the flowed body, and its title bar.
#include "shell/textbox.h"

#include "campaign/calendar.h"
#include "campaign/campaigns.h"
#include "campaign/shell_util.h"
#include "campaign/squadrons.h"
#include "campaign/stations.h"
#include "campaign/string_tables.h"
#include "campaign/value_io.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/rtl_stdio.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_text.h"
#include "gfx/pages.h"
#include "shell/alert.h"
#include "shell/draw.h"
#include "shell/drawtext.h"
#include "shell/lm_start.h"
#include "shell/menu.h"
#include "shell/screen.h"
#include "shell/simshell.h"
#include "world/fixed_math.h"

namespace {

int16_t tb_i16(int v) { return static_cast<int16_t>(v); }
int16_t tb_rd(uint16_t cell) { return static_cast<int16_t>(ds_rd16(cell)); }

far_ptr tb_entry(int16_t i) { return hs_entry(LM_TB_TABLE, i); }

// A near copy of a far text in a new block, 0 for none.
uint16_t tb_copy(far_ptr text) {
  if (text == 0) return 0;
  const uint16_t p = xmalloc(static_cast<uint16_t>(rtl__fstrlen(text) + 1));
  strcpy_far_src(p, text);
  return p;
}

void tb_free(uint16_t cell) {
  const uint16_t p = ds_rd16(cell);
  if (p != 0) xfree(p);
  ds_wr16(cell, 0);
}

// The body flowed into the current rectangle with the display letters;
// without a body nothing is laid (the copy is absent, not an empty text).
uint8_t tb_flow_body() {
  const uint16_t body = ds_rd16(LM_TB_BODY);
  if (body == 0) return 0;
  return flow_text(make_far(cur_dgroup, body), 1, codeptr_far(FA_DISPLAY_SUBST));
}

// The measuring pass of tbox_draw: the text area at width w.
struct tb_measure_ctx {
  int16_t x, y, h;
};
int8_t tb_measure(int16_t w, void* ctx) {
  const auto* c = static_cast<const tb_measure_ctx*>(ctx);
  lm_set_cur_rect({c->x, c->y, w, c->h});
  return static_cast<int8_t>(tb_flow_body());
}

void tb_show(far_ptr title, far_ptr body) {
  tbox_message(title, body, tb_rd(LM_FONT_BUTTON), tb_rd(LM_FONT_SMALL));
}

}  // namespace

tbox_box tbox_fit(tbox_box templ, int16_t th, int8_t (*measure)(int16_t w, void* ctx), void* ctx) {
  int16_t w = tb_i16(templ.w - TB_SIDES);
  int16_t h = tb_i16(templ.h - th - TB_TOPS);
  // A template without a text area keeps its size: there is nothing to
  // scale against (and the ratio would divide by 0).
  if (h > 0) {
    const int16_t h0 = h;
    const int32_t ratio = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int32_t>(w)) << 16) / h;
    // Each step's size follows from the measured height alone, so a height
    // measured before leads to a size tried before: fitting ends there
    // rather than stepping for ever (a body whose height does not shrink
    // with the width, or one that alternates).
    bool seen[128] = {};
    int8_t t = measure(w, ctx);
    while (t > h && !seen[static_cast<size_t>(t)]) {
      seen[static_cast<size_t>(t)] = true;
      h = static_cast<int16_t>(isqrt32(static_cast<uint32_t>(t * h0)));
      w = tb_i16(static_cast<int32_t>(static_cast<uint32_t>(h) * static_cast<uint32_t>(ratio)) >> 16);
      h = tb_i16(h + TB_GROW_H);
      w = tb_i16(w + TB_GROW_W);
      t = measure(w, ctx);
    }
  }
  tbox_box b{};
  b.w = tb_i16(w + TB_SIDES);
  b.h = tb_i16(h + th + TB_TOPS);
  b.x = tb_i16(templ.x - (tb_i16(b.w + TB_SIDES - templ.w) >> 1));
  b.y = tb_i16(templ.y - (tb_i16(b.h + th + TB_TOPS - templ.h) >> 1));
  if (b.x < 0) b.x = 0;
  if (b.y < 0) b.y = 0;
  if (b.x + b.w > TB_RIGHT_MAX) b.x = tb_i16(TB_RIGHT_MAX - b.w);
  if (b.y + b.h > TB_BOTTOM_MAX) b.y = tb_i16(TB_BOTTOM_MAX - b.h);
  return b;
}

void tbox_message(far_ptr title, far_ptr body, int16_t title_font, int16_t body_font) {
  far_wr16(far_add(tb_entry(TB_ENTRY_BOX), HS_X), static_cast<uint16_t>(TB_HOME_X));
  far_wr16(far_add(tb_entry(TB_ENTRY_BOX), HS_Y), static_cast<uint16_t>(TB_HOME_Y));
  ds_wr16(LM_TB_TITLE_FONT, static_cast<uint16_t>(title_font));
  ds_wr16(LM_TB_BODY_FONT, static_cast<uint16_t>(body_font));
  if (body != 0) ds_wr16(LM_TB_BODY, tb_copy(body));
  if (title != 0) ds_wr16(LM_TB_TITLE, tb_copy(title));
  pages_front_to_back();
  for (int16_t e : {TB_ENTRY_BOX, TB_ENTRY_TITLE}) {
    hs_load(LM_TB_TABLE, e);
    const far_ptr callback = far_rd32(far_add(tb_entry(e), HS_CALLBACK));
    if (callback != 0) codeptr_call(callback);
  }
  hs_restart();
  cursor_hide();
  hs_present();
  cursor_show();
  wait_ticks_or_key(ds_rd16(LM_TB_WAIT));
  tb_free(LM_TB_BODY);
  tb_free(LM_TB_TITLE);
}

void tbox_end_of_campaign(far_ptr body) {
  screen_show(TB_SCREEN, TB_SCREEN_STRINGS_BYTES, 1);
  StackMark mark;
  const uint16_t buf = stk_alloc(TB_DATE_BYTES);
  const far_ptr title = date_text(campaign_end(tb_rd(LM_SUBST_CAMPAIGN)), buf);
  squad_open();
  tb_show(title, body);
  squad_close();
}

void tbox_kia(far_ptr body) {
  screen_show(TB_SCREEN, TB_SCREEN_STRINGS_BYTES, 1);
  tb_show(scd_string(TB_TITLE_KIA), body);
}

void tbox_inquiry(far_ptr body) {
  screen_show(TB_SCREEN, TB_SCREEN_STRINGS_BYTES, 1);
  tb_show(scd_string(TB_TITLE_INQUIRY), body);
}

void tbox_squadron_move(far_ptr body) {
  screen_show(TB_SCREEN, TB_SCREEN_STRINGS_BYTES, 1);
  station_open();
  tb_show(scd_string(TB_TITLE_MOVE), body);
  station_close();
}

void tbox_titled3(far_ptr body) { tb_show(scd_string(TB_TITLE_MOVE), body); }

void tbox_over_screen(far_ptr body) {
  lm_clip_full();
  hs_dispatch(tb_rd(LM_PTR_X), tb_rd(LM_PTR_Y), ds_rd16(LM_PRESS), 1);
  copy_back_to_bg();
  hs_push();
  tb_show(scd_string(TB_TITLE_OVER), body);
  copy_bg_to_back();
  hs_pop();
  hs_focus(tb_rd(LM_HS_INDEX));
}

void tbox_draw() {
  const lm_rect templ = lm_cur_rect();
  const int16_t th = static_cast<int16_t>(far_rd16(far_add(tb_entry(TB_ENTRY_TITLE), HS_H)));
  gfx_font_select(tb_rd(LM_TB_BODY_FONT));
  flow_setup(0, TB_LINE_H, 0);
  tb_measure_ctx ctx{tb_i16(templ.x + TB_SIDE), tb_i16(templ.y + th + TB_TOP), tb_i16(templ.h - th - TB_TOPS)};
  const tbox_box b = tbox_fit({templ.x, templ.y, templ.w, templ.h}, th, tb_measure, &ctx);
  ds_wr16(LM_TB_BOX_Y, static_cast<uint16_t>(b.y));
  ds_wr16(LM_TB_BOX_X, static_cast<uint16_t>(b.x));
  ds_wr16(LM_TB_BOX_H, static_cast<uint16_t>(b.h));
  ds_wr16(LM_TB_BOX_W, static_cast<uint16_t>(b.w));
  lm_set_cur_rect({b.x, b.y, b.w, b.h});
  tile_fill_rect();
  lm_draw_frame();
  lm_set_cur_rect({tb_i16(b.x + TB_SIDE), tb_i16(b.y + th + TB_TOP), tb_i16(b.w - TB_SIDES),
                   tb_i16(b.h - th - TB_TOPS)});
  drv_wr8(DRV_TEXT_FLAGS, TEXT_NO_BG);
  read_back();
  flow_setup(TB_ENGRAVE, TB_LINE_H, 1);
  tb_flow_body();
}

void tbox_draw_title() {
  const int16_t x = tb_rd(LM_TB_BOX_X), y = tb_rd(LM_TB_BOX_Y), w = tb_rd(LM_TB_BOX_W);
  const int16_t box_h = tb_rd(LM_TB_BOX_H);
  lm_set_cur_rect({x, y, w, lm_cur_rect().h});
  draw_bevel_box();
  for (int ry = y + TB_RIVET_TOP; ry <= y + box_h - TB_RIVET_BOTTOM; ry += TB_RIVET_DY) {
    draw_rivets(tb_i16(x + TB_RIVET_LEFT_DX), tb_i16(ry), 1);
    draw_rivets(tb_i16(x + w - TB_RIVET_RIGHT_DX), tb_i16(ry), 1);
  }
  gfx_font_select(tb_rd(LM_TB_TITLE_FONT));
  lm_text_emboss(ds_rd16(LM_TB_TITLE), -1, tb_i16(y + TB_TITLE_DY), TB_TITLE_C1, TB_TITLE_C2, TB_TITLE_C3);
}

int textbox_codeptrs() {
  codeptr_register(PROG_LM, FA_TB_DRAW, codeptr_thunk<tbox_draw>);
  codeptr_register(PROG_LM, FA_TB_DRAW_TITLE, codeptr_thunk<tbox_draw_title>);
  return 2;
}

namespace {

[[maybe_unused]] const int textbox_codeptrs_registered = textbox_codeptrs();

}  // namespace
