// Fuzz target: game texts through the text layouter. The input starts with
// 2 bytes of settings, the rest is the text (NULs split it):
//   byte 0   bit 0: tl_draw over a list of the text's NUL-separated parts
//                   (at most 4), else tl_format of the whole with
//                   bits 4-6 + 1 segments
//            bit 1: drawing on (tl_format; tl_draw always draws)
//            bit 2: engraved (tl_format)
//            bit 3: no callback
//   byte 1   the width of the box, 8 .. 263 pixels
// The callbacks answer by the escape's letter: none, an empty text, a word,
// or a 45-character text of blanks, '$' and marks (tl_format), and a hot
// spot or a text (tl_draw).
//
// Checks: the layout ends; nothing of the data segment changes but
// tl_state, the engraving cells, the items of the array (tl_draw) and the
// stack's temporaries, and the stack pointer comes back; the field after
// tl_word (the right edge) keeps the value the call set, so tl_word never
// runs over; tl_draw's callback sees only items of the 40-item array and
// returns a line count that fits the pen.
//
// The work per input is bounded, the reach kept: drawing engraved, pixel by
// pixel, is what an input costs, so the font is the kit's cut to 3 x 3
// pixels (the glyphs still mix set and clear pixels); the box's width
// (8..263) still spans words wider than the box to lines of many words,
// and tl_word's 20 bytes are counted in characters, not pixels.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common.h"
#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "ds_guard.h"
#include "flight/dialog_item.h"
#include "flight/text_layout.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_text.h"
#include "gfx/ui_toolkit.h"
#include "gfx_stubs.h"
#include "kit/kit_gfx_data.h"
#include "kit/kit_str_pool.h"
#include "program.h"

namespace {

constexpr uint16_t GFX_AT = 0x4000;
constexpr uint16_t GLYPHS_AT = 0x8000;
constexpr uint16_t TEXT_AT = 0x6000;
constexpr uint16_t TEXT_MAX = 0x0F00;
constexpr uint16_t ITEMS_AT = 0x7000;
constexpr uint16_t CB_TEXTS_AT = 0x7800;
constexpr uint16_t LIST_AT = 0x7A00;
constexpr uint16_t FONT_SLOT = 3;
// The font, cut to 3 x 3 pixels: drawing engraved, pixel by pixel, is what
// an input costs.
constexpr int FONT_W = 3, FONT_H = 3;
constexpr far_ptr CB_FORMAT = make_far(0x7000, 0x0010);
constexpr far_ptr CB_DRAW = make_far(0x7000, 0x0020);

uint16_t cb_word = 0, cb_long = 0, cb_empty = 0;

uint32_t cb_format(const uint16_t* a, unsigned n) {
  fuzz_check(n >= 1, "the format callback takes the letter");
  switch (a[0] % 4) {
    case 0: return 0;
    case 1: return make_far(cur_dgroup, cb_empty);
    case 2: return make_far(cur_dgroup, cb_word);
    default: return make_far(cur_dgroup, cb_long);
  }
}

uint32_t cb_draw(const uint16_t* a, unsigned n) {
  fuzz_check(n >= 2, "the draw callback takes the letter and the item");
  const uint16_t item = a[1];
  fuzz_check(item >= ITEMS_AT && item < ITEMS_AT + ITEM_SIZE * TL_HOT_MAX_ITEM && (item - ITEMS_AT) % ITEM_SIZE == 0,
             "an item of the array");
  return a[0] % 3 == 0 ? cb_long : 0;
}

void put_str(uint16_t at, const std::string& s) {
  for (size_t i = 0; i <= s.size(); ++i)
    ds_wr8(static_cast<uint16_t>(at + i), i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
}

void enter() {
  fuzz_enter_program([](layout_table& t) {
    for (const auto& [index, off] : kit::gfx_var_places(GFX_AT)) layout_set_var(t, index, off);
  });
  dg_sp = 0xF000;
  gfx_stub_init();
  kit::plant_sp_font_cut(FONT_SLOT, GLYPHS_AT, FONT_W, FONT_H);
  ds_wr16(TL_DRAW_FONT, FONT_SLOT);
  gfx_font_select(FONT_SLOT);
  cb_empty = CB_TEXTS_AT;
  cb_word = static_cast<uint16_t>(CB_TEXTS_AT + 2);
  cb_long = static_cast<uint16_t>(CB_TEXTS_AT + 16);
  put_str(cb_empty, "");
  put_str(cb_word, "WORD");
  put_str(cb_long, "A LONGER, TEXT.$ WITH %MARKS AND VERYLONGWORDSINIT");
  for (uint16_t i = 0; i < ITEM_SIZE * TL_HOT_MAX_ITEM; ++i) ds_wr8(static_cast<uint16_t>(ITEMS_AT + i), 0);
  // Item 0 is the origin; some items have labels.
  for (int i = 0; i < TL_HOT_MAX_ITEM; i += 3)
    ds_wr16(static_cast<uint16_t>(ITEMS_AT + ITEM_SIZE * i + ITEM_PARAM), cb_word);
}

void write_seeds(const std::string& dir) {
  fuzz_write_seed(dir, "format", std::string("\x02\x60", 2), "TITLE|THE PLANE, AT %a FEET.$TURN  NOW%");
  fuzz_write_seed(dir, "draw", std::string("\x01\x80", 2), std::string("PRESS %a OR %b\0%c GOES ON$ AND ON", 34));
  fuzz_write_seed(dir, "long", std::string("\x36\x20", 2), std::string("|AVERYVERYLONGWORDOFMANYLETTERS\0%d\0X", 36));
}

}  // namespace

codeptr_fn codeptr_lookup(far_ptr p) {
  if (p == 0) return nullptr;
  if (p == CB_FORMAT) return cb_format;
  if (p == CB_DRAW) return cb_draw;
  fuzz_check(false, "only the target's callbacks are called");
  std::abort();
}
void host_tracef(const char*, ...) {}
// The toolkit (linked for its cells) copies no rectangle here.
void gfx_copy_rect(int16_t, int16_t, int16_t, int16_t) { fuzz_check(false, "no rectangle is copied"); }

void fuzz_write_seeds(const std::string& dir) { write_seeds(dir); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  enter();
  const uint8_t mode = data[0];
  const int16_t width = static_cast<int16_t>(8 + data[1]);
  const size_t n = std::min<size_t>(size - 2, TEXT_MAX - 1);
  for (size_t i = 0; i < n; ++i) ds_wr8(static_cast<uint16_t>(TEXT_AT + i), data[2 + i]);
  ds_wr8(static_cast<uint16_t>(TEXT_AT + n), 0);
  // A second NUL closes the last segment tl_format may look for.
  const auto segments = static_cast<int8_t>(((mode >> 4) & 7) + 1);
  for (int k = 1; k <= segments + 1; ++k) ds_wr8(static_cast<uint16_t>(TEXT_AT + n + k), 0);
  const far_ptr cb = (mode & 8) ? 0 : ((mode & 1) ? CB_DRAW : CB_FORMAT);
  const uint16_t sp = dg_sp;
  const std::vector<std::pair<uint32_t, uint32_t>> allowed = {
      {KV_TL_WORD, TL_STATE_END - KV_TL_WORD}, {ui_kv.edge_paint, 4}, {ITEMS_AT, ITEM_SIZE * TL_HOT_MAX_ITEM},
      ds_stack_room(), {GFX_AT, DRV_REC_BYTES}};
  if (mode & 1) {
    // The list: the parts between NULs, at most 4.
    uint16_t parts = 0, at = TEXT_AT;
    while (parts < 4 && at < TEXT_AT + n) {
      ds_wr16(static_cast<uint16_t>(LIST_AT + 2 * parts++), at);
      while (ds_rd8(at) != 0) ++at;
      ++at;
    }
    ds_wr16(static_cast<uint16_t>(LIST_AT + 2 * parts), 0);
    const DsGuard list_guard;
    const int16_t y = 20;
    const int16_t lines = tl_draw(ITEMS_AT, 1, cb, LIST_AT, 10, y, static_cast<int16_t>(10 + width));
    fuzz_check(lines >= 0 && lines <= 0x7FFF / TL_DRAW_LINE_H, "a line count of the pen");
    fuzz_check(static_cast<int16_t>(ds_rd16(KV_TL_RIGHT)) == 10 + width, "tl_word stays in its 20 bytes");
    list_guard.check(allowed, "tl_draw writes tl_state, its items and the stack");
  } else {
    ds_wr16(KV_CUR_RECT_X, 5);
    ds_wr16(KV_CUR_RECT_Y, 7);
    ds_wr16(KV_CUR_RECT_W, static_cast<uint16_t>(width));
    ds_wr16(KV_CUR_RECT_H, 100);
    const DsGuard fmt_guard;
    tl_init((mode & 4) ? 1 : 0, 7, (mode & 2) ? 1 : 0);
    tl_format(make_far(cur_dgroup, TEXT_AT), segments, cb);
    fuzz_check(static_cast<int16_t>(ds_rd16(KV_TL_RIGHT)) == 5 + width - 1, "tl_word stays in its 20 bytes");
    fmt_guard.check(allowed, "tl_format writes tl_state and the stack");
  }
  fuzz_check(dg_sp == sp, "the stack pointer comes back");
  return 0;
}
