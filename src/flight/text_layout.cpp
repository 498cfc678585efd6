// The flight program's text layouter (text_layout.h): words placed one by
// one between the edges of tl_state, the wrap of a text at its blanks and
// '$' breaks, and the two collecting loops over game texts, tl_format's
// fields with callback texts and tl_draw's lists with dialog hot spots.
#include "flight/text_layout.h"

#include "core/codeptr.h"
#include "core/mem.h"
#include "flight/dialog_item.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_text.h"
#include "gfx/ui_toolkit.h"

namespace {

int16_t tl_rd(uint16_t cell) { return static_cast<int16_t>(ds_rd16(cell)); }
void tl_wr(uint16_t cell, int v) { ds_wr16(cell, static_cast<uint16_t>(v)); }
uint16_t tl_near(uint16_t p, int n) { return static_cast<uint16_t>(p + n); }
// The next byte of a far text: the offset wraps in its segment.
far_ptr tl_next(far_ptr p) { return make_far(far_seg(p), static_cast<uint16_t>(far_off(p) + 1)); }

void tl_new_line(uint16_t px, uint16_t py) {
  tl_wr(py, tl_rd(py) + tl_rd(KV_TL_LINE_H));
  tl_wr(px, tl_rd(KV_TL_LEFT));
}

// A near text at (x, y), engraved or plain as tl_state says.
void tl_put(uint16_t text, int16_t x, int16_t y) {
  if (ds_rd16(KV_TL_ENGRAVED) != 0)
    text_engrave(text, TL_ENGRAVE_A, TL_ENGRAVE_B, TL_ENGRAVE_C, x, y);
  else
    gfx_text(text, x, y);
}

// ---- tl_word as a growing word ---------------------------------------------------------

uint16_t tl_word_len() {
  uint16_t n = 0;
  while (n < TL_WORD_MAX && ds_rd8(tl_near(KV_TL_WORD, n)) != 0) ++n;
  return n;
}
void tl_word_clear() { ds_wr8(KV_TL_WORD, 0); }

// Lays out tl_word and empties it.
void tl_word_flush(uint16_t px, uint16_t py) {
  tl_wrap(KV_TL_WORD, px, py);
  tl_word_clear();
}

// One character onto tl_word; a full word is laid out first, so a longer
// word goes out in pieces of TL_WORD_MAX characters.
void tl_word_add(uint8_t ch, uint16_t px, uint16_t py) {
  uint16_t n = tl_word_len();
  if (n == TL_WORD_MAX) {
    tl_word_flush(px, py);
    n = 0;
  }
  ds_wr8(tl_near(KV_TL_WORD, n), ch);
  ds_wr8(tl_near(KV_TL_WORD, n + 1), 0);
}

// A far text appended to tl_word (in pieces as above); nothing for null.
void tl_word_add_text(far_ptr text, uint16_t px, uint16_t py) {
  if (text == 0) return;
  for (far_ptr p = text;; p = tl_next(p)) {
    const uint8_t ch = far_rd8(p);
    if (ch == 0) return;
    tl_word_add(ch, px, py);
  }
}

// What an escape "%c" turns into; returns false when no callback takes
// escapes (tl_word then restarts with the '%' and c is collected as text).
using tl_escape_fn = bool (*)(uint8_t c, far_ptr callback, uint16_t px, uint16_t py, const void* ctx);

// Collects one segment of a far text from p into words and lays them out:
// '%' escapes through on_escape, '$' and every blank that does not begin
// the word end a word, the segment ends at a NUL or '|'. Returns where it
// stopped (at that NUL or '|').
far_ptr tl_collect(far_ptr p, far_ptr callback, tl_escape_fn on_escape, const void* ctx, uint16_t px, uint16_t py) {
  for (;;) {
    const uint8_t ch = far_rd8(p);
    if (ch == 0 || ch == TL_FIELD) break;
    p = tl_next(p);
    if (ch == TL_ESCAPE) {
      tl_word_flush(px, py);
      const uint8_t c = far_rd8(p);
      if (!on_escape(c, callback, px, py, ctx)) {
        tl_word_add(TL_ESCAPE, px, py);
        continue;
      }
      if (c == 0) break;
      p = tl_next(p);
    } else if (ch == TL_BREAK || (ch == ' ' && tl_word_len() != 0)) {
      tl_word_add(ch, px, py);
      tl_word_flush(px, py);
    } else {
      tl_word_add(ch, px, py);
    }
  }
  tl_word_flush(px, py);
  return p;
}

// tl_format's escapes: callback(c) -> far text, which becomes tl_word.
bool tl_format_escape(uint8_t c, far_ptr callback, uint16_t px, uint16_t py, const void*) {
  if (callback == 0) return false;
  if (c == 0) return true;
  tl_word_add_text(codeptr_call(callback, uint16_t{c}), px, py);
  return true;
}

// tl_draw's escapes: the item of the letter becomes a hot spot or gives a
// near text laid out as a word.
struct tl_draw_ctx {
  uint16_t items;
  int16_t first;
};

void tl_hot_spot(uint16_t items, uint16_t item, uint16_t px, uint16_t py) {
  const uint16_t label = ds_rd16(tl_near(item, ITEM_PARAM));
  const int16_t label_w = label != 0 ? gfx_text_width(label) : int16_t{0};
  if (tl_rd(px) + label_w + TL_HOT_ADVANCE > tl_rd(KV_TL_RIGHT)) tl_new_line(px, py);
  const int16_t line_h = tl_rd(KV_TL_LINE_H);
  tl_wr(tl_near(item, ITEM_X), tl_rd(px) - tl_rd(tl_near(items, ITEM_X)) - 1);
  tl_wr(tl_near(item, ITEM_Y), tl_rd(py) - TL_HOT_DY - tl_rd(tl_near(items, ITEM_Y)));
  tl_wr(tl_near(item, ITEM_W), label_w + TL_HOT_PAD_W);
  tl_wr(tl_near(item, ITEM_H), line_h - 2);
  ds_wr16(tl_near(item, ITEM_EXTRA), TL_HOT_EXTRA);
  ds_wr8(tl_near(item, ITEM_MASK), TL_HOT_MASK);
  tl_wr(px, tl_rd(px) + label_w + TL_HOT_ADVANCE);
}

bool tl_draw_escape(uint8_t c, far_ptr callback, uint16_t px, uint16_t py, const void* ctx) {
  if (c == 0) return true;
  const auto& d = *static_cast<const tl_draw_ctx*>(ctx);
  const int index = c - 'a' + d.first;
  // Only items a dialog can hold become hot spots.
  if (c < 'a' || c > 'z' || index < 0 || index >= TL_HOT_MAX_ITEM) return true;
  const auto item = static_cast<uint16_t>(d.items + ITEM_SIZE * index);
  const uint16_t text = callback != 0 ? static_cast<uint16_t>(codeptr_call(callback, uint16_t{c}, item)) : uint16_t{0};
  if (text == 0) {
    tl_hot_spot(d.items, item, px, py);
  } else {
    tl_word_add_text(make_far(cur_dgroup, text), px, py);
    tl_word_flush(px, py);
  }
  return true;
}

// The pen on the data-segment stack.
struct tl_pen {
  uint16_t x, y;
};
tl_pen tl_pen_at(int16_t x, int16_t y) {
  const uint16_t cells = stk_alloc(4);
  tl_wr(cells, x);
  tl_wr(tl_near(cells, 2), y);
  return {cells, tl_near(cells, 2)};
}

}  // namespace

void tl_init(int16_t engraved, int16_t line_h, uint8_t draw) {
  tl_wr(KV_TL_ENGRAVED, engraved);
  tl_wr(KV_TL_LINE_H, line_h);
  ds_wr8(KV_TL_DRAW, draw);
}

int16_t tl_reset() { return tl_rd(KV_TL_LINE_H); }

void tl_measure(uint16_t word, uint16_t px, uint16_t py) {
  const bool draw = ds_rd8(KV_TL_DRAW) != 0;
  // Leading marks stay on the line of the word before.
  for (;;) {
    const uint8_t ch = ds_rd8(word);
    if (ch != ',' && ch != '.') break;
    StackMark mark;
    const uint16_t one = stk_alloc(2);
    ds_wr8(one, ch);
    ds_wr8(tl_near(one, 1), 0);
    if (draw) tl_put(one, tl_rd(px), tl_rd(py));
    tl_wr(px, tl_rd(px) + gfx_text_width(one));
    word = tl_near(word, 1);
  }
  if (tl_rd(px) + gfx_text_width(word) > tl_rd(KV_TL_RIGHT)) tl_new_line(px, py);
  if (tl_rd(px) == tl_rd(KV_TL_LEFT))
    while (ds_rd8(word) == ' ') word = tl_near(word, 1);
  if (draw) tl_put(word, tl_rd(px), tl_rd(py));
  tl_wr(px, tl_rd(px) + gfx_text_width(word));
}

void tl_wrap(uint16_t text, uint16_t px, uint16_t py) {
  uint16_t p = text;
  for (;;) {
    if (ds_rd8(p) == 0) return;
    uint16_t blank = 0, brk = 0;
    for (uint16_t q = p; ds_rd8(q) != 0; q = tl_near(q, 1)) {
      if (ds_rd8(q) == ' ') {
        blank = q;
        break;
      }
      if (brk == 0 && ds_rd8(q) == TL_BREAK) brk = q;
    }
    if (blank != 0) {
      // The word and its blank, cut off for the measure and mended after.
      const uint16_t after = tl_near(blank, 1);
      const uint8_t kept = ds_rd8(after);
      ds_wr8(after, 0);
      tl_measure(p, px, py);
      ds_wr8(after, kept);
      p = after;
    } else if (brk != 0) {
      ds_wr8(brk, 0);
      tl_measure(p, px, py);
      tl_new_line(px, py);
      p = tl_near(brk, 1);
    } else {
      tl_measure(p, px, py);
      return;
    }
  }
}

namespace {

// tl_format's body; returns the height the text took (a started line
// counts as a line).
int16_t tl_format_body(far_ptr text, int8_t count, far_ptr callback) {
  StackMark mark;
  const int16_t x = tl_rd(KV_CUR_RECT_X), y = tl_rd(KV_CUR_RECT_Y);
  const tl_pen pen = tl_pen_at(x, y);
  tl_wr(KV_TL_LEFT, x);
  tl_wr(KV_TL_RIGHT, x + tl_rd(KV_CUR_RECT_W) - 1);
  far_ptr p = text;
  while (far_rd8(p) != 0 && far_rd8(p) != TL_FIELD) p = tl_next(p);
  if (far_rd8(p) == TL_FIELD) p = tl_next(p);
  tl_word_clear();
  for (int k = 0; k < count; ++k) {
    if (k > 0) {
      while (far_rd8(p) != 0) p = tl_next(p);
      p = tl_next(p);
      tl_word_add(' ', pen.x, pen.y);
    }
    p = tl_collect(p, callback, tl_format_escape, nullptr, pen.x, pen.y);
  }
  if (tl_rd(pen.x) != x) tl_new_line(pen.x, pen.y);
  return static_cast<int16_t>(tl_rd(pen.y) - y);
}

}  // namespace

void tl_format(far_ptr text, int8_t count, far_ptr callback) { tl_format_body(text, count, callback); }

int16_t tl_format_height(far_ptr text, int8_t count, far_ptr callback) {
  const uint8_t draw = ds_rd8(KV_TL_DRAW);
  ds_wr8(KV_TL_DRAW, 0);
  const int16_t h = tl_format_body(text, count, callback);
  ds_wr8(KV_TL_DRAW, draw);
  return h;
}

far_ptr tl_align(far_ptr out, far_ptr text, int8_t count, far_ptr callback) {
  far_ptr o = out, p = text;
  auto put = [&o](uint8_t ch) {
    far_wr8(o, ch);
    o = tl_next(o);
  };
  for (int k = 0; k < count; ++k) {
    if (k > 0) put(' ');
    for (;; p = tl_next(p)) {
      const uint8_t ch = far_rd8(p);
      if (ch == 0) break;
      if (ch == TL_ESCAPE && callback != 0) {
        const uint8_t c = far_rd8(tl_next(p));
        if (c == 0) continue;
        p = tl_next(p);
        const far_ptr t = codeptr_call(callback, uint16_t{c});
        if (t != 0)
          for (far_ptr q = t; far_rd8(q) != 0; q = tl_next(q)) put(far_rd8(q));
        continue;
      }
      put(ch);
    }
    p = tl_next(p);
  }
  far_wr8(o, 0);
  return out;
}

int16_t tl_draw(uint16_t items, int16_t first, far_ptr callback, uint16_t texts, int16_t x, int16_t y,
                int16_t right) {
  StackMark mark;
  gfx_font_select(tl_rd(TL_DRAW_FONT));
  drv_wr8(DRV_TEXT_FLAGS, TL_DRAW_TEXT_FLAGS);
  tl_wr(KV_TL_LEFT, x);
  tl_wr(KV_TL_RIGHT, right);
  tl_init(1, TL_DRAW_LINE_H, 1);
  const tl_pen pen = tl_pen_at(x, y);
  const tl_draw_ctx ctx{items, first};
  tl_word_clear();
  for (uint16_t i = 0;; ++i) {
    const uint16_t text = ds_rd16(tl_near(texts, 2 * i));
    if (text == 0) break;
    if (i > 0) tl_word_add(' ', pen.x, pen.y);
    tl_collect(make_far(cur_dgroup, text), callback, tl_draw_escape, &ctx, pen.x, pen.y);
  }
  if (tl_rd(pen.x) != x) tl_new_line(pen.x, pen.y);
  return static_cast<int16_t>((tl_rd(pen.y) - y) / TL_DRAW_LINE_H);
}

far_ptr tl_line_width(far_ptr dst, far_ptr src) {
  far_ptr d = dst, s = src;
  for (;;) {
    const uint8_t ch = far_rd8(s);
    far_wr8(d, ch);
    if (ch == 0) return dst;
    d = tl_next(d);
    s = tl_next(s);
  }
}
