// Fuzz target: the text box's layout. The input starts with 5 bytes of
// settings:
//   byte 0      bit 0: heights from the input (the rest read as signed
//               bytes, one a measuring, past the end 0) through tbox_fit,
//               else the rest is a body text flowed by tbox_draw
//   bytes 1-2   the template's width (the low 9 bits, 0..511)
//   byte 3      the template's height (0..255)
//   byte 4      the title bar's height (the low 6 bits, 0..63)
// The substitution routine answers "%" letters with nothing, a word or a
// text of several words.
//
// Checks: the fitting ends within one step per possible height (a size is
// never tried twice); a box that fits the screen (at most 318 x 198) lies
// inside 0..318 x 0..198; tbox_draw stores the box tbox_fit lays out for
// the same body and writes nothing of the data segment but the box, the
// current rectangle, the flow and driver cells and the stack's
// temporaries; the stack pointer comes back. The drawing toolkit's boxes
// are stand-ins here (they have their own tests); the body is flowed and
// drawn engraved by the real routines into the stub's video memory, so a
// text area anywhere the layout puts it is drawn safely.
//
// The work per input is bounded, the reach kept: drawing the body engraved,
// pixel by pixel, is what an input costs, so the font is the kit's cut to
// 3 x 3 pixels (the glyphs still mix set and clear pixels), and the
// template's width (0..511) still spans bodies of one line to many.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "campaign/calendar.h"
#include "campaign/campaigns.h"
#include "campaign/shell_util.h"
#include "campaign/squadrons.h"
#include "campaign/stations.h"
#include "campaign/string_tables.h"
#include "campaign/value_io.h"
#include "common.h"
#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/rtl_stdio.h"
#include "ds_guard.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_text.h"
#include "gfx/pages.h"
#include "gfx/ui_toolkit.h"
#include "gfx_stubs.h"
#include "kit/kit_gfx_data.h"
#include "kit/kit_str_pool.h"
#include "program.h"
#include "shell/alert.h"
#include "shell/draw.h"
#include "shell/drawtext.h"
#include "shell/lm_start.h"
#include "shell/screen.h"
#include "shell/simshell.h"
#include "shell/textbox.h"

namespace {

constexpr uint16_t GFX_AT = 0xA000;
constexpr uint16_t GLYPHS_AT = 0x8000;
constexpr uint16_t TEXT_AT = 0x9000;
constexpr uint16_t TEXT_MAX = 0x0F00;
constexpr uint16_t CB_TEXTS_AT = 0x7400;
constexpr uint16_t FONT_SLOT = 3;
// The font, cut to 3 x 3 pixels: drawing the body engraved, pixel by pixel,
// is what an input costs.
constexpr int FONT_W = 3, FONT_H = 3;
constexpr far_ptr CB_SUBST = make_far(0x7000, 0x0010);
// Room for the layout variables whose places would cover the box's cells.
constexpr uint16_t MOVED_VARS_AT = 0xB000;
constexpr int MAX_MEASURES = 129;

uint16_t cb_word = 0, cb_words = 0;

uint32_t cb_subst(const uint16_t* a, unsigned n) {
  fuzz_check(n >= 1, "the substitution routine takes the letter");
  switch (a[0] % 3) {
    case 0: return 0;
    case 1: return make_far(cur_dgroup, cb_word);
    default: return make_far(cur_dgroup, cb_words);
  }
}

void put_str(uint16_t at, const std::string& s) {
  for (size_t i = 0; i <= s.size(); ++i)
    ds_wr8(static_cast<uint16_t>(at + i), i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
}

void enter() {
  fuzz_enter_program([](layout_table& t) {
    for (int i = 0; i < LAYOUT_VAR_COUNT; ++i) {
      const auto at = static_cast<uint16_t>(FUZZ_VARS_AT + 0x10 * i);
      if (at + 0x10 > LM_TB_WAIT && at < LM_TB_BODY + 2)
        layout_set_var(t, i, static_cast<uint16_t>(MOVED_VARS_AT + 0x10 * i));
    }
    for (const auto& [index, off] : kit::gfx_var_places(GFX_AT)) layout_set_var(t, index, off);
  });
  gfxstub::prog_id = PROG_LM;
  dg_sp = 0xF000;
  gfx_stub_init();
  kit::plant_sp_font_cut(FONT_SLOT, GLYPHS_AT, FONT_W, FONT_H);
  ds_wr16(LM_TB_BODY_FONT, FONT_SLOT);
  ds_wr16(LM_TB_TITLE_FONT, FONT_SLOT);
  cb_word = CB_TEXTS_AT;
  cb_words = static_cast<uint16_t>(CB_TEXTS_AT + 16);
  put_str(cb_word, "SQUADRON");
  put_str(cb_words, "A LONGER TEXT,$ WITH %MARKS AND $");
}

// The measuring of the input's heights.
struct FzHeights {
  FuzzReader in;
  int calls = 0;
};
int8_t fz_heights(int16_t, void* ctx) {
  auto* h = static_cast<FzHeights*>(ctx);
  ++h->calls;
  return static_cast<int8_t>(h->in.byte());
}

// The measuring tbox_draw does, counted.
struct FzFlow {
  int16_t x, y;
  int calls = 0;
};
int8_t fz_flow(int16_t w, void* ctx) {
  auto* f = static_cast<FzFlow*>(ctx);
  ++f->calls;
  ds_wr16(ui_lm.rect_x, static_cast<uint16_t>(f->x));
  ds_wr16(ui_lm.rect_y, static_cast<uint16_t>(f->y));
  ds_wr16(ui_lm.rect_w, static_cast<uint16_t>(w));
  return static_cast<int8_t>(flow_text(make_far(cur_dgroup, TEXT_AT), 1, CB_SUBST));
}

void check_inside(const tbox_box& b) {
  if (b.w > TB_RIGHT_MAX || b.h > TB_BOTTOM_MAX) return;
  fuzz_check(b.x >= 0 && b.y >= 0, "a fitting box starts on the screen");
  fuzz_check(b.x + b.w <= TB_RIGHT_MAX && b.y + b.h <= TB_BOTTOM_MAX, "a fitting box ends inside 318 x 198");
}

void write_seeds(const std::string& dir) {
  fuzz_write_seed(dir, "fits", std::string("\x00\xC8\x00\x64\x0E", 5), "THE SQUADRON MOVES TO %a.$ AT ONCE.");
  std::string lines;
  for (int i = 0; i < 14; ++i) lines += "A$";
  fuzz_write_seed(dir, "repeats", std::string("\x00\x7A\x00\x52\x0E", 5), lines);
  std::string words;
  for (int i = 0; i < 60; ++i) words += "WORD ";
  fuzz_write_seed(dir, "grows", std::string("\x00\x78\x00\x3C\x0A", 5), words);
  fuzz_write_seed(dir, "heights", std::string("\x01\x78\x00\x3C\x0A", 5), std::string("\x5A\x64\x5A\x64\x7F\x80", 6));
}

}  // namespace

// ---- What the layout reaches beyond the flowed text -------------------------------------------

codeptr_fn codeptr_lookup(far_ptr p) {
  if (p == 0) return nullptr;
  if (p == CB_SUBST) return cb_subst;
  fuzz_check(false, "only the target's callbacks are called");
  std::abort();
}
far_ptr codeptr_far(uint32_t file_addr) {
  fuzz_check(file_addr == FA_DISPLAY_SUBST, "the layout asks only for the display letters");
  return CB_SUBST;
}
void codeptr_register(int, uint32_t, codeptr_fn) {}
void host_tracef(const char*, ...) {}
void gfx_copy_rect(int16_t, int16_t, int16_t, int16_t) { fuzz_check(false, "no rectangle is copied"); }
void assert_fail(far_ptr, uint16_t, uint16_t) { fuzz_check(false, "the layout stops on nothing"); }
void assert_fail0(far_ptr, uint16_t) { fuzz_check(false, "the layout stops on nothing"); }

lm_rect lm_cur_rect() {
  return {static_cast<int16_t>(ds_rd16(ui_lm.rect_x)), static_cast<int16_t>(ds_rd16(ui_lm.rect_y)),
          static_cast<int16_t>(ds_rd16(ui_lm.rect_w)), static_cast<int16_t>(ds_rd16(ui_lm.rect_h))};
}
void lm_set_cur_rect(const lm_rect& r) {
  ds_wr16(ui_lm.rect_x, static_cast<uint16_t>(r.x));
  ds_wr16(ui_lm.rect_y, static_cast<uint16_t>(r.y));
  ds_wr16(ui_lm.rect_w, static_cast<uint16_t>(r.w));
  ds_wr16(ui_lm.rect_h, static_cast<uint16_t>(r.h));
}
void tile_fill_rect() {}
void lm_draw_frame() {}
void read_back() {}
// Not reached by tbox_draw.
namespace {
[[noreturn]] void fz_unreached() {
  fuzz_check(false, "only the layout runs");
  std::abort();
}
}  // namespace
void draw_bevel_box() { fz_unreached(); }
void draw_rivets(int16_t, int16_t, int16_t) { fz_unreached(); }
void lm_text_emboss(uint16_t, int16_t, int16_t, uint8_t, uint8_t, uint8_t) { fz_unreached(); }
uint16_t xmalloc(uint16_t) { fz_unreached(); }
void xfree(uint16_t) { fz_unreached(); }
uint16_t rtl__fstrlen(far_ptr) { fz_unreached(); }
far_ptr strcpy_far_src(uint16_t, far_ptr) { fz_unreached(); }
void pages_front_to_back() { fz_unreached(); }
void hs_load(far_ptr, int16_t) { fz_unreached(); }
void hs_restart() { fz_unreached(); }
void cursor_hide() { fz_unreached(); }
void cursor_show() { fz_unreached(); }
void hs_present() { fz_unreached(); }
void wait_ticks_or_key(uint16_t) { fz_unreached(); }
void screen_show(int16_t, uint16_t, uint16_t) { fz_unreached(); }
far_ptr date_text(uint16_t, uint16_t) { fz_unreached(); }
uint16_t campaign_end(int16_t) { fz_unreached(); }
void squad_open() { fz_unreached(); }
void squad_close() { fz_unreached(); }
void station_open() { fz_unreached(); }
void station_close() { fz_unreached(); }
far_ptr scd_string(int16_t) { fz_unreached(); }
void lm_clip_full() { fz_unreached(); }
uint16_t hs_dispatch(int16_t, int16_t, uint16_t, int16_t) { fz_unreached(); }
void copy_back_to_bg() { fz_unreached(); }
void copy_bg_to_back() { fz_unreached(); }
void hs_push() { fz_unreached(); }
void hs_pop() { fz_unreached(); }
void hs_focus(int16_t) { fz_unreached(); }

void fuzz_write_seeds(const std::string& dir) { write_seeds(dir); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  enter();
  const uint8_t mode = data[0];
  const tbox_box templ{TB_HOME_X, TB_HOME_Y, static_cast<int16_t>((data[1] | data[2] << 8) & 0x1FF),
                       static_cast<int16_t>(data[3])};
  const auto th = static_cast<int16_t>(data[4] & 0x3F);
  const uint16_t sp = dg_sp;
  if (mode & 1) {
    FzHeights h{{data + 5, size - 5}};
    check_inside(tbox_fit(templ, th, fz_heights, &h));
    fuzz_check(h.calls <= MAX_MEASURES, "no size is tried twice");
  } else {
    const size_t n = std::min<size_t>(size - 5, TEXT_MAX - 1);
    for (size_t i = 0; i < n; ++i) ds_wr8(static_cast<uint16_t>(TEXT_AT + i), data[5 + i]);
    ds_wr8(static_cast<uint16_t>(TEXT_AT + n), 0);
    ds_wr16(LM_TB_BODY, TEXT_AT);
    far_wr16(far_add(hs_entry(LM_TB_TABLE, TB_ENTRY_TITLE), HS_H), static_cast<uint16_t>(th));
    gfx_font_select(FONT_SLOT);
    flow_setup(0, TB_LINE_H, 0);
    FzFlow f{static_cast<int16_t>(templ.x + TB_SIDE), static_cast<int16_t>(templ.y + th + TB_TOP)};
    const tbox_box laid = tbox_fit(templ, th, fz_flow, &f);
    fuzz_check(f.calls <= MAX_MEASURES, "no size is tried twice");
    check_inside(laid);
    lm_set_cur_rect({templ.x, templ.y, templ.w, templ.h});
    const DsGuard guard;
    tbox_draw();
    guard.check({{LM_TB_BOX_Y, 8}, {ui_lm.rect_h, 8}, {LM_FLOW_WORD, FLOW_WORD_BYTES}, {LM_FLOW_RIGHT, 9},
                 {ui_lm.edge_paint, 4}, {GFX_AT, DRV_REC_BYTES}, ds_stack_room()},
                "tbox_draw writes the box, the current rectangle, the flow cells and the stack");
    const tbox_box stored{static_cast<int16_t>(ds_rd16(LM_TB_BOX_X)), static_cast<int16_t>(ds_rd16(LM_TB_BOX_Y)),
                          static_cast<int16_t>(ds_rd16(LM_TB_BOX_W)), static_cast<int16_t>(ds_rd16(LM_TB_BOX_H))};
    fuzz_check(stored == laid, "tbox_draw stores the box the fitting lays out");
  }
  fuzz_check(dg_sp == sp, "the stack pointer comes back");
  return 0;
}
