// Font slots, metrics and text drawing.
#include "gfx/gfx_text.h"

#include "core/codeptr.h"
#include "core/layout.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_prim.h"

namespace {

// Keeps a table of font slots, measures text and draws it. Each slot is split between the data
// segment and the driver's block, and the helpers here join the two halves into one record.
// Selecting a font copies its slot into slot 0, and measuring and drawing then read slot 0, so a
// font must be selected first. Strings go glyph by glyph to the driver when font and style are
// plain, otherwise through a per-pixel routine that returns the advance used to place the next
// character.
constexpr int16_t NO_MATCH = 20;

// One font slot's fields, wherever they live.
struct font_slot {
  uint8_t kind, uline, w, h, first, count;
  far_ptr glyphs, ofs, wid;
};

// Byte fields lie one byte apart per slot, far pointers four, so slot 3 is at +3 here and at +12
// in var32.
uint16_t var8(int index, int slot) { return static_cast<uint16_t>(layout_var(index) + slot); }
uint16_t var32(int index, int slot) { return static_cast<uint16_t>(layout_var(index) + 4 * slot); }
uint16_t blk(uint16_t field, int slot) { return static_cast<uint16_t>(field + slot); }

font_slot slot_get(int s) {
  return {ds_rd8(var8(G_font_kind, s)),          ds_rd8(var8(G_font_uline, s)),
          drv_rd8(blk(DRV_FONT_W, s)),           drv_rd8(blk(DRV_FONT_H, s)),
          drv_rd8(blk(DRV_FONT_FIRST, s)),       drv_rd8(blk(DRV_FONT_COUNT, s)),
          ds_rd32(var32(G_font_glyphs, s)),      ds_rd32(var32(G_font_ofs, s)),
          ds_rd32(var32(G_font_wid, s))};
}

// Copies only the pointers to glyphs, offsets and widths, so after a select slot 0 and the chosen
// slot share the same font data.
void slot_put(int s, const font_slot& f) {
  ds_wr8(var8(G_font_kind, s), f.kind);
  ds_wr8(var8(G_font_uline, s), f.uline);
  drv_wr8(blk(DRV_FONT_W, s), f.w);
  drv_wr8(blk(DRV_FONT_H, s), f.h);
  drv_wr8(blk(DRV_FONT_FIRST, s), f.first);
  drv_wr8(blk(DRV_FONT_COUNT, s), f.count);
  ds_wr32(var32(G_font_glyphs, s), f.glyphs);
  ds_wr32(var32(G_font_ofs, s), f.ofs);
  ds_wr32(var32(G_font_wid, s), f.wid);
}

// The advance of glyph g of a font (no range check).
int advance(const font_slot& f, uint32_t g) { return f.ofs ? far_rd8(far_add(f.wid, g)) : f.w; }

// The sum is taken as int: with first 32 and count 224 the limit is 256, which would be 0 in a
// byte and reject every character.
bool in_font(const font_slot& f, uint8_t c) { return c >= f.first && c < int{f.first} + f.count; }

}  // namespace

// With n 0 this is a query: slot 0 holds no number of its own, so the slot is found by comparing
// glyph pointers, the lowest match winning. An empty slot n gives 0 and leaves the current font as
// it was.
int16_t gfx_font_select(int16_t n) {
  if (n == 0) {
    const far_ptr cur = ds_rd32(var32(G_font_glyphs, 0));
    if (cur == 0) return 0;
    for (int s = 1; s < FONT_SLOTS; ++s)
      if (ds_rd32(var32(G_font_glyphs, s)) == cur) return static_cast<int16_t>(s);
    return NO_MATCH;
  }
  if (!gfx_font_valid(n)) return 0;
  slot_put(0, slot_get(n));
  return n;
}

int16_t gfx_font_valid(int16_t n) { return n >= 1 && n < FONT_SLOTS && ds_rd32(var32(G_font_glyphs, n)) != 0; }

int16_t gfx_font_width(int16_t n) {
  if (n < 0 || n >= FONT_SLOTS || ds_rd32(var32(G_font_glyphs, n)) == 0) return 0;
  return drv_rd8(blk(DRV_FONT_W, n));
}

int16_t gfx_font_height(int16_t n) {
  if (n < 0 || n >= FONT_SLOTS || ds_rd32(var32(G_font_glyphs, n)) == 0) return 0;
  return drv_rd8(blk(DRV_FONT_H, n));
}

// Characters outside the font add nothing, as in gfx_char_slow, which returns 0 for them. The
// count stops after 65536 bytes if no terminator turns up.
int16_t gfx_text_width_far(far_ptr s) {
  if (s == 0) return 0;
  const font_slot f = slot_get(0);
  int32_t w = 0;
  for (uint32_t i = 0; i < 0x10000; ++i) {
    const uint8_t c = far_rd8(far_add(s, i));
    if (c == 0) break;
    if (in_font(f, c)) w += advance(f, static_cast<uint32_t>(c - f.first));
  }
  return static_cast<int16_t>(w);
}

int16_t gfx_text_width(uint16_t s) { return gfx_text_width_far(make_far(cur_dgroup, s)); }

int16_t gfx_char_metrics(uint8_t c, uint16_t wout, uint16_t hout) {
  const font_slot f = slot_get(0);
  if (!in_font(f, c)) return 0;
  if (wout) ds_wr16(wout, static_cast<uint16_t>(advance(f, static_cast<uint32_t>(c - f.first))));
  if (hout) ds_wr16(hout, f.h);
  return 1;
}

int16_t gfx_char_slow(uint8_t c, int16_t x, int16_t y) {
  const font_slot f = slot_get(0);
  if (!in_font(f, c)) return 0;
  const auto g = static_cast<uint32_t>(c - f.first);
  const int W = advance(f, g), H = f.h;
  // The loop below overwrites DRV_TEXT_FG with pixel colours; t keeps the caller's colour for the
  // underline and for the restore at the end.
  const uint8_t t = drv_rd8(DRV_TEXT_FG);
  const int16_t cx1 = drv_rdi16(DRV_CLIP_X1), cx2 = drv_rdi16(DRV_CLIP_X2);
  const int16_t cy1 = drv_rdi16(DRV_CLIP_Y1), cy2 = drv_rdi16(DRV_CLIP_Y2);
  const bool inside = x >= cx1 && y >= cy1 && static_cast<uint16_t>(x + W) <= static_cast<uint16_t>(cx2) &&
                      static_cast<uint16_t>(y + H) <= static_cast<uint16_t>(cy2);
  auto dot = [inside](int32_t px, int32_t row) {
    // Read afresh for each dot, because the colour may have changed since the last one.
    const uint8_t col = drv_rd8(DRV_TEXT_FG);
    if (inside)
      drv_call(22, static_cast<int16_t>(px), static_cast<int16_t>(row), uint16_t{col});
    else
      gfx_put_pixel(static_cast<int16_t>(px), static_cast<int16_t>(row), col);
  };
  if (H == 0) return static_cast<int16_t>(W);
  const uint8_t flags = drv_rd8(DRV_TEXT_FLAGS);
  const bool bold = flags & TEXT_BOLD;
  const bool bytes = f.kind & FONT_KIND_BYTES;
  const int row_bytes = bytes ? W : (W + 7) / 8;
  // With an offset table each glyph has its own 16-bit offset; otherwise glyphs have equal size,
  // so glyph 33 of an 8 x 8 bitmap font starts at 33 * 8 = 264.
  const far_ptr glyph = f.ofs ? far_add(f.glyphs, far_rd16(far_add(f.ofs, 2 * g)))
                              : far_add(f.glyphs, g * static_cast<uint32_t>(H * row_bytes));
  // Italic starts H / 2 to the right and moves back one pixel after every odd row: for H = 8, rows
  // 0-1 are shifted by 4, rows 2-3 by 3, rows 6-7 by 1.
  int32_t d = (flags & TEXT_ITALIC) ? x + H / 2 : x;
  for (int i = 0; i < H; ++i) {
    const int32_t row = y + i;
    if (!(flags & TEXT_NO_BG)) {
      drv_wr8(DRV_DRAW_COL, drv_rd8(DRV_TEXT_BG));
      gfx_line(static_cast<int16_t>(d), static_cast<int16_t>(row), static_cast<int16_t>(d + W),
               static_cast<int16_t>(row));
    }
    for (int j = 0; j < W; ++j) {
      const int32_t p = d + j;
      bool set;
      if (bytes) {
        const uint8_t v = far_rd8(far_add(glyph, static_cast<uint32_t>(i * row_bytes + j)));
        set = v != 0;
        if (set) {
          // Values 1 to 4 are looked up in the map; larger ones are the colour itself.
          const uint8_t col = v <= 4 ? ds_rd8(static_cast<uint16_t>(layout_var(G_font_aa_map) + v)) : v;
          drv_wr8(DRV_TEXT_FG, col);
        }
      } else {
        // Column 10 is in byte 1 under mask 0x20.
        const uint8_t b = far_rd8(far_add(glyph, static_cast<uint32_t>(i * row_bytes + j / 8)));
        set = (b & (0x80 >> (j & 7))) != 0;
      }
      if (set) {
        if (flags & TEXT_CHECKER) {
          // Only odd p + row is drawn. Bold moves an even pixel one to the right, where the sum is
          // odd, so the pattern survives.
          if ((p + row) & 1)
            dot(p, row);
          else if (bold)
            dot(p + 1, row);
        } else {
          dot(p, row);
          if (bold) dot(p + 1, row);
        }
      } else if ((flags & TEXT_ULINE) && i == f.uline) {
        // The underline fills only pixels the glyph leaves unset, in the caller's colour.
        const uint8_t cur = drv_rd8(DRV_TEXT_FG);
        drv_wr8(DRV_TEXT_FG, t);
        dot(p, row);
        drv_wr8(DRV_TEXT_FG, cur);
      }
    }
    if (flags & TEXT_ITALIC && (i & 1)) --d;
  }
  drv_wr8(DRV_TEXT_FG, t);
  return static_cast<int16_t>(W);
}

void gfx_text_far(far_ptr s, int16_t x, int16_t y) {
  if (s == 0) return;
  const font_slot f = slot_get(0);
  const uint8_t flags = drv_rd8(DRV_TEXT_FLAGS);
  uint32_t i = 0;
  int32_t px = x;
  // The comparison is signed, so flags 0 and 1 pass, and so do values from 0x80 up.
  if (static_cast<int8_t>(flags) < 2 && !drv_rd8(DRV_CLIP_ON) && f.kind < 2) {
    // Fast path: no range check of the characters (the glyph index wraps as
    // a byte), one glyph at a time through slot 1 while the last advance
    // stays within 8 pixels.
    int w = f.w;
    // The test sees the previous advance: with widths 6, 10, 6 the first two glyphs go to slot 1,
    // and the rest of the string to the loop below.
    for (; i < 0x10000 && w <= 8; ++i) {
      const uint8_t c = far_rd8(far_add(s, i));
      if (c == 0) return;
      const auto g = static_cast<uint8_t>(c - f.first);
      far_ptr glyph;
      if (f.ofs) {
        glyph = far_add(f.glyphs, far_rd16(far_add(f.ofs, 2u * g)));
        w = far_rd8(far_add(f.wid, g));
      } else {
        glyph = far_add(f.glyphs, uint32_t{g} * f.h * ((f.w + 7u) / 8));
        w = f.w;
      }
      drv_call(1, static_cast<int16_t>(y), static_cast<int16_t>(px), int16_t{f.h}, glyph);
      px += w;
    }
    for (; i < 0x10000; ++i) {
      const uint8_t c = far_rd8(far_add(s, i));
      if (c == 0) return;
      px += gfx_char_slow(c, static_cast<int16_t>(px), y);
    }
    return;
  }
  // Bold dots reach one pixel further right, hence one more pixel per character.
  const int extra = (flags & TEXT_BOLD) ? 1 : 0;
  for (; i < 0x10000; ++i) {
    const uint8_t c = far_rd8(far_add(s, i));
    if (c == 0) return;
    px += gfx_char_slow(c, static_cast<int16_t>(px), y) + extra;
  }
}

void gfx_text(uint16_t s, int16_t x, int16_t y) { gfx_text_far(make_far(cur_dgroup, s), x, y); }

// Finds the glyph as gfx_char_slow does but draws nothing; on false, out is left untouched.
bool gfx_glyph(uint8_t c, gfx_glyph_rec& out) {
  const font_slot f = slot_get(0);
  if (f.glyphs == 0 || !in_font(f, c)) return false;
  const auto g = static_cast<uint32_t>(c - f.first);
  const int W = advance(f, g), H = f.h;
  const bool bytes = f.kind & FONT_KIND_BYTES;
  const int row_bytes = bytes ? W : (W + 7) / 8;
  out.bits = f.ofs ? far_add(f.glyphs, far_rd16(far_add(f.ofs, 2 * g)))
                   : far_add(f.glyphs, g * static_cast<uint32_t>(H * row_bytes));
  out.w = static_cast<int16_t>(W);
  out.h = static_cast<int16_t>(H);
  out.bytes = bytes;
  return true;
}

namespace {

// The initialiser exists for its side effect, registering the functions during static
// initialisation.
[[maybe_unused]] const bool gfx_text_codeptrs = [] {
  codeptr_register_shared(F_gfx_font_select, codeptr_thunk<gfx_font_select>);
  codeptr_register_shared(F_gfx_font_valid, codeptr_thunk<gfx_font_valid>);
  codeptr_register_shared(F_gfx_font_width, codeptr_thunk<gfx_font_width>);
  codeptr_register_shared(F_gfx_font_height, codeptr_thunk<gfx_font_height>);
  codeptr_register_shared(F_gfx_text_width, codeptr_thunk<gfx_text_width>);
  codeptr_register_shared(F_gfx_text_width_far, codeptr_thunk<gfx_text_width_far>);
  codeptr_register_shared(F_gfx_char_metrics, codeptr_thunk<gfx_char_metrics>);
  codeptr_register_shared(F_gfx_text, codeptr_thunk<gfx_text>);
  codeptr_register_shared(F_gfx_text_far, codeptr_thunk<gfx_text_far>);
  codeptr_register_shared(F_gfx_char_slow, codeptr_thunk<gfx_char_slow>);
  return true;
}();

}  // namespace
