// Fuzz target: game texts through the mission shell's flowed text. The
// input starts with 2 bytes of settings, the rest is the text (NULs split
// it):
//   byte 0   bit 0: flow_text_buttons over a list of the text's
//                   NUL-separated parts (at most 4), else flow_text of
//                   bits 4-6 strings
//            bit 1: engraved
//            bit 2: no substitution routine or callback
//            bit 3: flow_text_buttons' first entry 30 (letters past the
//                   table's 40 entries), else 1
//   byte 1   the width of the box, 8 .. 263 pixels
// The substitution routine answers by the letter: none, an empty text, a
// word, a text of words, "$" and "%", or 129 characters without a
// separator; the buttons' callback gives a text or makes a button.
//
// The work per input is bounded, the reach kept: drawing engraved, pixel by
// pixel, is what an input costs, so the font is the kit's cut to 3 x 3
// pixels (the glyphs still mix set and clear pixels), the text of words
// and the long text are each given once per call of the layout (later
// letters of their kinds get the word; the input places the first of each
// kind anywhere in the text), and the long text is 129 characters, still
// past the word buffer's 127 and, at 387 pixels, wider than any box.
//
// Checks: the layout ends; flow_text measured (drawing off) returns the
// height it returns drawn and changes no pixel; nothing of the data
// segment changes but the flow cells, the word buffer, the engraving
// cells, the entries of the table (flow_text_buttons) and the stack's
// temporaries, so the font slot words after the buffer keep their values;
// the callback sees only entries of the 40-entry table; the only stop is
// the assertion of a "%" ending a text with buttons (line 291); the stack
// pointer comes back.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common.h"
#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/error_exits.h"
#include "ds_guard.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_text.h"
#include "gfx/ui_toolkit.h"
#include "gfx_stubs.h"
#include "kit/kit_gfx_data.h"
#include "kit/kit_str_pool.h"
#include "program.h"
#include "shell/alert.h"
#include "shell/drawtext.h"

namespace {

constexpr uint16_t GFX_AT = 0xA000;
constexpr uint16_t GLYPHS_AT = 0x8000;
constexpr uint16_t TEXT_AT = 0x9000;
constexpr uint16_t TEXT_MAX = 0x0F00;
constexpr uint16_t ITEMS_AT = 0x7000;
constexpr uint16_t CB_TEXTS_AT = 0x7400;
constexpr uint16_t LIST_AT = 0x7F00;
constexpr uint16_t FONT_SLOT = 3;
// The font, cut to 3 x 3 pixels: drawing engraved, pixel by pixel, is what
// an input costs.
constexpr int FONT_W = 3, FONT_H = 3;
constexpr far_ptr CB_SUBST = make_far(0x7000, 0x0010);
constexpr far_ptr CB_BUTTON = make_far(0x7000, 0x0020);
constexpr int ENTRIES = 40;
// Past the word buffer's 127 characters, wider than any box.
constexpr size_t LONG_CHARS = FLOW_WORD_BYTES + 2;

struct FzFlowAssert {
  uint16_t line;
};

uint16_t cb_word = 0, cb_words = 0, cb_long = 0, cb_empty = 0;
// The text of words and the long text are given once each per call of the
// layout; later letters of their kinds get the word (drawing, engraved
// pixel by pixel, is what an input costs).
bool words_given = false, long_given = false;

uint16_t once(bool& given, uint16_t text) {
  if (given) return cb_word;
  given = true;
  return text;
}
void give_again() { words_given = long_given = false; }

uint32_t cb_subst(const uint16_t* a, unsigned n) {
  fuzz_check(n >= 1, "the substitution routine takes the letter");
  switch (a[0] % 5) {
    case 0: return 0;
    case 1: return make_far(cur_dgroup, cb_empty);
    case 2: return make_far(cur_dgroup, cb_word);
    case 3: return make_far(cur_dgroup, once(words_given, cb_words));
    default: return make_far(cur_dgroup, once(long_given, cb_long));
  }
}

uint32_t cb_button(const uint16_t* a, unsigned n) {
  fuzz_check(n >= 3, "the callback takes the letter and the entry");
  const far_ptr entry = a[1] | uint32_t{a[2]} << 16;
  const uint16_t off = far_off(entry);
  fuzz_check(far_seg(entry) == cur_dgroup && off >= ITEMS_AT && off < ITEMS_AT + HS_BYTES * ENTRIES &&
                 (off - ITEMS_AT) % HS_BYTES == 0,
             "an entry of the table");
  switch (a[0] % 3) {
    case 0: return once(words_given, cb_words);
    case 1: return once(long_given, cb_long);
    default: return 0;
  }
}

void put_str(uint16_t at, const std::string& s) {
  for (size_t i = 0; i <= s.size(); ++i)
    ds_wr8(static_cast<uint16_t>(at + i), i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
}

void enter() {
  fuzz_enter_program([](layout_table& t) {
    for (const auto& [index, off] : kit::gfx_var_places(GFX_AT)) layout_set_var(t, index, off);
  });
  gfxstub::prog_id = PROG_LM;
  dg_sp = 0xF000;
  gfx_stub_init();
  kit::plant_sp_font_cut(FONT_SLOT, GLYPHS_AT, FONT_W, FONT_H);
  for (uint16_t w = 0x421A; w <= 0x4222; w = static_cast<uint16_t>(w + 2)) ds_wr16(w, FONT_SLOT);
  gfx_font_select(FONT_SLOT);
  cb_empty = CB_TEXTS_AT;
  cb_word = static_cast<uint16_t>(CB_TEXTS_AT + 2);
  cb_words = static_cast<uint16_t>(CB_TEXTS_AT + 16);
  cb_long = static_cast<uint16_t>(CB_TEXTS_AT + 0x80);
  put_str(cb_empty, "");
  put_str(cb_word, "WORD");
  put_str(cb_words, "A LONGER, TEXT.$ WITH\t%MARKS\nAND $");
  put_str(cb_long, std::string(LONG_CHARS, 'L'));
  for (uint16_t i = 0; i < HS_BYTES * ENTRIES; ++i) ds_wr8(static_cast<uint16_t>(ITEMS_AT + i), 0);
  // Entry 0 is the origin; some entries have labels.
  ds_wr16(ITEMS_AT + HS_X, 5);
  ds_wr16(ITEMS_AT + HS_Y, 9);
  for (int i = 1; i < ENTRIES; i += 3) ds_wr16(static_cast<uint16_t>(ITEMS_AT + HS_BYTES * i + HS_LABEL), cb_word);
}

void write_seeds(const std::string& dir) {
  fuzz_write_seed(dir, "text", std::string("\x12\x60", 2), "THE PLANE, AT %a FEET.$TURN  NOW%");
  fuzz_write_seed(dir, "subst", std::string("\x30\x40", 2), std::string("%e IS\0%d\t\r%c$$ DONE", 20));
  fuzz_write_seed(dir, "buttons", std::string("\x01\x80", 2), std::string("PRESS %a OR %b\0%c GOES ON$ AND ON", 34));
  fuzz_write_seed(dir, "far", std::string("\x09\x20", 2), std::string("%a %z %A", 8));
}

}  // namespace

codeptr_fn codeptr_lookup(far_ptr p) {
  if (p == 0) return nullptr;
  if (p == CB_SUBST) return cb_subst;
  if (p == CB_BUTTON) return cb_button;
  fuzz_check(false, "only the target's callbacks are called");
  std::abort();
}
void host_tracef(const char*, ...) {}
void gfx_copy_rect(int16_t, int16_t, int16_t, int16_t) { fuzz_check(false, "no rectangle is copied"); }
void assert_fail(far_ptr, uint16_t line, uint16_t) { throw FzFlowAssert{line}; }
void assert_fail0(far_ptr, uint16_t line) { throw FzFlowAssert{line}; }

void fuzz_write_seeds(const std::string& dir) { write_seeds(dir); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  enter();
  const uint8_t mode = data[0];
  const int16_t width = static_cast<int16_t>(8 + data[1]);
  const size_t n = std::min<size_t>(size - 2, TEXT_MAX - 1);
  for (size_t i = 0; i < n; ++i) ds_wr8(static_cast<uint16_t>(TEXT_AT + i), data[2 + i]);
  // NULs close the last strings flow_text may look for.
  for (int k = 0; k <= 8; ++k) ds_wr8(static_cast<uint16_t>(TEXT_AT + n + k), 0);
  const bool none = (mode & 4) != 0;
  const uint16_t sp = dg_sp;
  const std::vector<std::pair<uint32_t, uint32_t>> allowed = {
      {LM_FLOW_WORD, FLOW_WORD_BYTES}, {LM_FLOW_RIGHT, 9}, {ui_lm.edge_paint, 4}, {ITEMS_AT, HS_BYTES * ENTRIES},
      ds_stack_room(), {GFX_AT, DRV_REC_BYTES}};
  if (mode & 1) {
    uint16_t parts = 0, at = TEXT_AT;
    while (parts < 4 && at < TEXT_AT + n) {
      ds_wr16(static_cast<uint16_t>(LIST_AT + 2 * parts++), at);
      while (ds_rd8(at) != 0) ++at;
      ++at;
    }
    ds_wr16(static_cast<uint16_t>(LIST_AT + 2 * parts), 0);
    const DsGuard guard;
    const int16_t y = 20;
    give_again();
    try {
      const int16_t lines = flow_text_buttons(make_far(cur_dgroup, ITEMS_AT), (mode & 8) ? 30 : 1,
                                              none ? 0 : CB_BUTTON, LIST_AT, 10, y, static_cast<int16_t>(10 + width));
      fuzz_check(lines >= 0, "a line count of the pen");
    } catch (const FzFlowAssert& a) {
      fuzz_check(a.line == FLOW_LINE_SUBST_AT_END, "only a trailing % stops");
    }
    guard.check(allowed, "flow_text_buttons writes its cells, the table and the stack");
  } else {
    ds_wr16(ui_lm.rect_x, 5);
    ds_wr16(ui_lm.rect_y, 7);
    ds_wr16(ui_lm.rect_w, static_cast<uint16_t>(width));
    ds_wr16(ui_lm.rect_h, 100);
    const auto count = static_cast<int16_t>((mode >> 4) & 7);
    const far_ptr subst = none ? 0 : CB_SUBST;
    const DsGuard guard;
    // One buffer for every input: under the sanitizers a fresh one per
    // input costs a good part of the input's time.
    static std::vector<uint8_t> page(VGA_VRAM_BYTES);
    std::memcpy(page.data(), gfxstub::vram, VGA_VRAM_BYTES);
    flow_setup((mode & 2) ? 3 : 0, 7, 0);
    give_again();
    const uint8_t measured = flow_text(make_far(cur_dgroup, TEXT_AT), count, subst);
    fuzz_check(std::memcmp(page.data(), gfxstub::vram, page.size()) == 0, "measuring draws nothing");
    flow_setup((mode & 2) ? 3 : 0, 7, 1);
    give_again();
    const uint8_t drawn = flow_text(make_far(cur_dgroup, TEXT_AT), count, subst);
    fuzz_check(measured == drawn, "the measured height is the drawn height");
    guard.check(allowed, "flow_text writes its cells and the stack");
  }
  fuzz_check(dg_sp == sp, "the stack pointer comes back");
  return 0;
}
