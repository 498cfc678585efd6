// The mission shell's flowed text (module drawtext, drawtext.h): one word
// laid at the pen, the word buffer cut into words at its separators and
// "$" breaks, and the two collecting loops, flow_text over far strings with
// a substitution routine and flow_text_buttons over near texts with inline
// hotspot buttons.
#include "shell/drawtext.h"

#include "core/codeptr.h"
#include "core/mem.h"
#include "dos/error_exits.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_text.h"
#include "gfx/ui_toolkit.h"
#include "shell/alert.h"

namespace {

int16_t ft_rd(uint16_t cell) { return static_cast<int16_t>(ds_rd16(cell)); }
void ft_wr(uint16_t cell, int v) { ds_wr16(cell, static_cast<uint16_t>(v)); }
uint16_t ft_near(uint16_t p, int n) { return static_cast<uint16_t>(p + n); }
int16_t ft_i16(int v) { return static_cast<int16_t>(v); }
// The next byte of a far text: the offset wraps in its segment.
far_ptr ft_next(far_ptr p) { return make_far(far_seg(p), static_cast<uint16_t>(far_off(p) + 1)); }

// The run-time library's white-space class: tab, newline, vertical tab,
// form feed, carriage return and space.
bool ft_space(uint8_t ch) { return ch == ' ' || (ch >= 0x09 && ch <= 0x0D); }

void ft_new_line(uint16_t px, uint16_t py) {
  ft_wr(py, ft_rd(py) + ft_rd(LM_FLOW_LINE_H));
  ft_wr(px, ft_rd(LM_FLOW_LEFT));
}

// A near text at (x, y), engraved or plain as the engrave word says.
void ft_put(uint16_t text, int16_t x, int16_t y) {
  if (ds_rd16(LM_FLOW_ENGRAVE) != 0)
    text_engrave(text, FLOW_ENGRAVE_C1, FLOW_ENGRAVE_C2, FLOW_ENGRAVE_C3, x, y);
  else
    gfx_text(text, x, y);
}

// ---- The word buffer -----------------------------------------------------------------

uint16_t ft_word_len() {
  uint16_t n = 0;
  while (n < FLOW_WORD_MAX && ds_rd8(ft_near(LM_FLOW_WORD, n)) != 0) ++n;
  return n;
}
bool ft_word_empty() { return ds_rd8(LM_FLOW_WORD) == 0; }
void ft_word_clear() { ds_wr8(LM_FLOW_WORD, 0); }

// One character onto the buffer. A buffer holding FLOW_WORD_MAX characters
// is laid first: the DOS program let a longer word run on over the font
// slot words that follow the buffer.
void ft_collect(uint8_t ch, uint16_t px, uint16_t py) {
  uint16_t n = ft_word_len();
  if (n >= FLOW_WORD_MAX) {
    flow_emit(px, py);
    n = 0;
  }
  ds_wr8(ft_near(LM_FLOW_WORD, n), ch);
  ds_wr8(ft_near(LM_FLOW_WORD, n + 1), 0);
}

// A far text appended to the buffer; nothing for null. A text without a
// NUL in its segment ends after one segment's length.
void ft_collect_far(far_ptr text, uint16_t px, uint16_t py) {
  if (text == 0) return;
  far_ptr p = text;
  for (uint32_t k = 0; k < 0x10000; ++k, p = ft_next(p)) {
    const uint8_t ch = far_rd8(p);
    if (ch == 0) return;
    ft_collect(ch, px, py);
  }
}

// The first ch in the near text from p (within the buffer), 0 when none.
uint16_t ft_find(uint16_t p, uint8_t ch) {
  for (uint16_t q = p; q < LM_FLOW_WORD + FLOW_WORD_BYTES; q = ft_near(q, 1)) {
    const uint8_t c = ds_rd8(q);
    if (c == 0) return 0;
    if (c == ch) return q;
  }
  return 0;
}

// The pen on the data-segment stack.
struct ft_pen {
  uint16_t x, y;
};
ft_pen ft_pen_at(int16_t x, int16_t y) {
  const uint16_t cells = stk_alloc(4);
  ft_wr(cells, x);
  ft_wr(ft_near(cells, 2), y);
  return {cells, ft_near(cells, 2)};
}

}  // namespace

void flow_setup(uint16_t engrave, uint16_t line_height, uint8_t draw) {
  ds_wr16(LM_FLOW_ENGRAVE, engrave);
  ds_wr16(LM_FLOW_LINE_H, line_height);
  ds_wr8(LM_FLOW_DRAW, draw);
}

uint16_t flow_line_h() { return ds_rd16(LM_FLOW_LINE_H); }

int16_t flow_word(uint16_t word, uint16_t px, uint16_t py) {
  const bool draw = ds_rd8(LM_FLOW_DRAW) != 0;
  // Leading marks stay on the line of the word before.
  for (;;) {
    const uint8_t ch = ds_rd8(word);
    if (ch != ',' && ch != '.') break;
    StackMark mark;
    const uint16_t one = stk_alloc(2);
    ds_wr8(one, ch);
    ds_wr8(ft_near(one, 1), 0);
    if (draw) ft_put(one, ft_rd(px), ft_rd(py));
    ft_wr(px, ft_rd(px) + gfx_text_width(one));
    word = ft_near(word, 1);
  }
  // A word wider than the box wraps even at the left margin, leaving an
  // empty line above it, and runs past the right margin.
  if (ft_rd(LM_FLOW_RIGHT) < ft_i16(ft_rd(px) + gfx_text_width(word))) ft_new_line(px, py);
  if (ft_rd(px) == ft_rd(LM_FLOW_LEFT))
    while (ds_rd8(word) == ' ') word = ft_near(word, 1);
  const int16_t w = gfx_text_width(word);
  if (draw) ft_put(word, ft_rd(px), ft_rd(py));
  ft_wr(px, ft_rd(px) + w);
  return w;
}

void flow_emit(uint16_t px, uint16_t py) {
  if (ft_word_empty()) return;
  // The buffer always ends inside its 128 bytes.
  ds_wr8(ft_near(LM_FLOW_WORD, FLOW_WORD_MAX), 0);
  uint16_t p = LM_FLOW_WORD;
  while (ds_rd8(p) != 0) {
    uint16_t sep = ft_find(p, ' ');
    if (sep == 0) sep = ft_find(p, '\t');
    if (sep == 0) sep = ft_find(p, '\n');
    if (sep != 0) {
      // The word with its separator, cut off for the call and mended after.
      const uint16_t after = ft_near(sep, 1);
      const uint8_t kept = ds_rd8(after);
      ds_wr8(after, 0);
      flow_word(p, px, py);
      ds_wr8(after, kept);
      p = after;
      continue;
    }
    const uint16_t brk = ft_find(p, static_cast<uint8_t>(FLOW_BREAK));
    if (brk == 0) {
      flow_word(p, px, py);
      break;
    }
    ds_wr8(brk, 0);
    flow_word(p, px, py);
    ds_wr8(brk, static_cast<uint8_t>(FLOW_BREAK));
    ft_new_line(px, py);
    p = ft_near(brk, 1);
  }
  ft_word_clear();
}

uint8_t flow_text(far_ptr text, int16_t count, far_ptr subst) {
  StackMark mark;
  // The current rectangle of the toolkit (the loaded hotspot's).
  const int16_t rx = ft_rd(ui_lm.rect_x), ry = ft_rd(ui_lm.rect_y);
  ft_wr(LM_FLOW_LEFT, rx);
  ft_wr(LM_FLOW_RIGHT, rx + ft_rd(ui_lm.rect_w) - 1);
  const ft_pen pen = ft_pen_at(rx, ry);
  ft_word_clear();
  far_ptr p = text;
  for (int k = 0; k < count; ++k) {
    if (k > 0) {
      // The next string follows the previous one's NUL and joins it with
      // one space.
      while (far_rd8(p) != 0) p = ft_next(p);
      p = ft_next(p);
      ft_collect(' ', pen.x, pen.y);
    }
    for (;;) {
      const uint8_t ch = far_rd8(p);
      if (ch == 0) break;
      p = ft_next(p);
      if (ch == FLOW_SUBST && subst != 0) {
        const uint8_t letter = far_rd8(p);
        if (letter == 0) break;
        p = ft_next(p);
        ft_collect_far(codeptr_call(subst, uint16_t{letter}), pen.x, pen.y);
      } else if (ch == FLOW_BREAK) {
        ft_collect(ch, pen.x, pen.y);
        flow_emit(pen.x, pen.y);
      } else if (ft_space(ch)) {
        // White space only ends a word; between words it collapses.
        if (ft_word_empty()) continue;
        ft_collect(ch, pen.x, pen.y);
        flow_emit(pen.x, pen.y);
      } else {
        ft_collect(ch, pen.x, pen.y);
      }
    }
    flow_emit(pen.x, pen.y);
  }
  int h = ft_rd(pen.y) - ry;
  if (ft_rd(pen.x) != ft_rd(LM_FLOW_LEFT)) h += ft_rd(LM_FLOW_LINE_H);
  return static_cast<uint8_t>(h);
}

namespace {

// The entry becomes a button around its label at the pen, on a new line
// when it does not fit on this one.
void ft_inline_button(far_ptr table, far_ptr entry, uint16_t px, uint16_t py) {
  const uint16_t label = far_rd16(far_add(entry, HS_LABEL));
  const int16_t tw = label != 0 ? gfx_text_width(label) : int16_t{0};
  if (ft_rd(LM_FLOW_RIGHT) < ft_i16(ft_rd(px) + tw + FLOW_BTN_ADVANCE)) ft_new_line(px, py);
  const auto e0x = static_cast<int16_t>(far_rd16(far_add(table, HS_X)));
  const auto e0y = static_cast<int16_t>(far_rd16(far_add(table, HS_Y)));
  far_wr16(far_add(entry, HS_X), static_cast<uint16_t>(ft_rd(px) - e0x - FLOW_BTN_DX));
  far_wr16(far_add(entry, HS_Y), static_cast<uint16_t>(ft_rd(py) - e0y - FLOW_BTN_DY));
  far_wr16(far_add(entry, HS_W), static_cast<uint16_t>(tw + FLOW_BTN_PAD_W));
  far_wr16(far_add(entry, HS_H), static_cast<uint16_t>(ft_rd(LM_FLOW_LINE_H) - 2));
  far_wr16(far_add(entry, HS_WORD), FLOW_BTN_WORD16);
  far_wr8(far_add(entry, HS_MASK), FLOW_BTN_MASK);
  ft_wr(px, ft_rd(px) + tw + FLOW_BTN_ADVANCE);
}

// A near text appended to the buffer (bounded like a far one).
void ft_collect_near(uint16_t text, uint16_t px, uint16_t py) {
  ft_collect_far(make_far(cur_dgroup, text), px, py);
}

}  // namespace

int16_t flow_text_buttons(far_ptr table, int16_t first, far_ptr callback, uint16_t list, int16_t x, int16_t y,
                          int16_t right) {
  StackMark mark;
  gfx_font_select(ft_rd(FLOW_BTN_FONT));
  drv_wr8(DRV_TEXT_FLAGS, TEXT_NO_BG);
  ft_wr(LM_FLOW_LEFT, x);
  ft_wr(LM_FLOW_RIGHT, right);
  flow_setup(1, static_cast<uint16_t>(FLOW_BTN_LINE_H), 1);
  const ft_pen pen = ft_pen_at(x, y);
  const uint16_t copy = stk_alloc(FLOW_COPY_BYTES);
  ft_word_clear();
  for (uint16_t i = 0;; ++i) {
    const uint16_t text = ds_rd16(ft_near(list, 2 * i));
    if (text == 0) break;
    // The stack copy holds at most 299 characters: the DOS program copied
    // without a bound.
    uint16_t n = 0;
    for (; n < FLOW_COPY_BYTES - 1; ++n) {
      const uint8_t ch = ds_rd8(ft_near(text, n));
      if (ch == 0) break;
      ds_wr8(ft_near(copy, n), ch);
    }
    ds_wr8(ft_near(copy, n), 0);
    if (i > 0) ft_collect(' ', pen.x, pen.y);
    for (uint16_t p = copy;;) {
      const uint8_t ch = ds_rd8(p);
      if (ch == 0) break;
      p = ft_near(p, 1);
      if (ch == FLOW_SUBST) {
        const uint8_t letter = ds_rd8(p);
        if (letter == 0) assert_fail0(LM_MOD_DRAWTEXT, FLOW_LINE_SUBST_AT_END);
        // Only entries a table can hold become buttons; any other "%"
        // letter is laid as text (the DOS program wrote past the table).
        const int index = first + letter - 'a';
        if (index < 0 || index >= FLOW_BTN_ENTRIES) {
          ft_collect(ch, pen.x, pen.y);
          continue;
        }
        p = ft_near(p, 1);
        flow_emit(pen.x, pen.y);
        const far_ptr entry = far_add(table, static_cast<uint32_t>(HS_BYTES * index));
        const auto got = static_cast<uint16_t>(codeptr_call(callback, uint16_t{letter}, entry));
        if (got != 0)
          ft_collect_near(got, pen.x, pen.y);
        else
          ft_inline_button(table, entry, pen.x, pen.y);
      } else if (ch == FLOW_BREAK || (ch == ' ' && !ft_word_empty())) {
        ft_collect(ch, pen.x, pen.y);
        flow_emit(pen.x, pen.y);
      } else {
        ft_collect(ch, pen.x, pen.y);
      }
    }
    flow_emit(pen.x, pen.y);
  }
  int used = ft_rd(pen.y) - y;
  if (ft_rd(pen.x) != x) used += FLOW_BTN_LINE_H;
  return static_cast<int16_t>(used / FLOW_BTN_LINE_H);
}
