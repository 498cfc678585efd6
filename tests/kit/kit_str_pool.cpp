// Kit: string-pool files, the block font and the pixel model of a message
// box (plain parts: the fuzz target and the benchmark use them too).
#include "kit/kit_str_pool.h"

#include <cstdio>
#include <stdexcept>

#include "core/layout.h"
#include "core/mem.h"
#include "gfx/gfx_driver.h"

namespace kit {

namespace {

// Low byte first. Both bytes must already exist in b, as the write does not grow it.
void spk_put16(Bytes& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Slot s of the driver's fonts: f's kind, underline and sizes, and where
// its glyphs, offsets and widths lie (0 for a fixed font's last two).
void spk_font_slot(int s, const FontSpec& f, far_ptr glyphs, far_ptr ofs, far_ptr wid) {
  const auto u = static_cast<uint16_t>(s);
  ds_wr8(static_cast<uint16_t>(layout_var(G_font_kind) + u), static_cast<uint8_t>(f.kind));
  ds_wr8(static_cast<uint16_t>(layout_var(G_font_uline) + u), f.uline);
  drv_wr8(static_cast<uint16_t>(DRV_FONT_W + u), f.w);
  drv_wr8(static_cast<uint16_t>(DRV_FONT_H + u), f.h);
  drv_wr8(static_cast<uint16_t>(DRV_FONT_FIRST + u), f.first);
  drv_wr8(static_cast<uint16_t>(DRV_FONT_COUNT + u), f.count);
  // The pointer tables take 4 bytes a slot where the tables above take 1: slot 3 is at +12 here
  // and at +3 there.
  ds_wr32(static_cast<uint16_t>(layout_var(G_font_glyphs) + 4 * u), glyphs);
  ds_wr32(static_cast<uint16_t>(layout_var(G_font_ofs) + 4 * u), ofs);
  ds_wr32(static_cast<uint16_t>(layout_var(G_font_wid) + 4 * u), wid);
}

}  // namespace

// Lays out one word per group, then one word per text, then the texts with their NULs. For {"A",
// "BC"} and {"D"} the tables take 4 + 6 = 10 bytes, the group words are 2 and 4, the text words
// 10, 12 and 15, and the whole is 17 bytes.
Bytes str_pool_bytes(const std::vector<std::vector<std::string>>& groups) {
  size_t tables = 2 * groups.size();
  for (const auto& g : groups) tables += 2 * g.size();
  size_t texts = 0;
  for (const auto& g : groups)
    for (const auto& t : g) texts += t.size() + 1;
  Bytes b(tables + texts, 0);
  size_t table_at = 2 * groups.size();
  size_t text_at = tables;
  for (size_t gi = 0; gi < groups.size(); ++gi) {
    // Group words count in words, hence the halving, while text words are byte offsets from the
    // start of the pool. An empty group gets the same word as the group after it.
    spk_put16(b, 2 * gi, static_cast<uint16_t>(table_at / 2));
    for (const auto& t : groups[gi]) {
      spk_put16(b, table_at, static_cast<uint16_t>(text_at));
      table_at += 2;
      for (char c : t) b[text_at++] = static_cast<uint8_t>(c);
      b[text_at++] = 0;
    }
  }
  return b;
}

// A negative count stores the pool's real size in the leading word. Any other count is stored as
// given, so a file whose word disagrees with its length can be made.
Bytes str_pool_file(const Bytes& pool, int count) {
  Bytes b(2, 0);
  spk_put16(b, 0, static_cast<uint16_t>(count < 0 ? pool.size() : static_cast<size_t>(count)));
  b.insert(b.end(), pool.begin(), pool.end());
  return b;
}

// The top row is solid for every character but the space; the others take six bits from the code
// and the row, moved to the left six columns. For 'A' (65) and row 1: 65 * 3 + 1 = C4h, masked
// 04h, shifted 10h.
uint8_t sp_glyph_row(uint8_t c, int r) {
  if (c == ' ') return 0;
  if (r == 0) return 0xFC;
  return static_cast<uint8_t>(((c * (r + 2) + r) & 0x3F) << 2);
}

Bytes sp_font_glyphs() {
  Bytes glyphs;
  for (int c = SP_FONT_FIRST; c < SP_FONT_FIRST + SP_FONT_COUNT; ++c)
    for (int r = 0; r < SP_FONT_H; ++r) glyphs.push_back(sp_glyph_row(static_cast<uint8_t>(c), r));
  return glyphs;
}

void plant_sp_font_with_glyphs(int s, uint16_t glyphs_at) {
  // Made once: the fuzz targets plant the font at every input.
  static const Bytes glyphs = sp_font_glyphs();
  for (size_t i = 0; i < glyphs.size(); ++i) ds_wr8(static_cast<uint16_t>(glyphs_at + i), glyphs[i]);
  plant_sp_font(s, glyphs_at);
}

void plant_sp_font_cut(int s, uint16_t glyphs_at, int w, int h) {
  // Keeps the left w columns: for w = 5, FF00h >> 5 is 07F8h and its low byte F8h.
  const auto mask = static_cast<uint8_t>(0xFF00 >> w);
  uint16_t at = glyphs_at;
  for (int c = SP_FONT_FIRST; c < SP_FONT_FIRST + SP_FONT_COUNT; ++c)
    for (int r = 0; r < h; ++r) ds_wr8(at++, static_cast<uint8_t>(sp_glyph_row(static_cast<uint8_t>(c), r) & mask));
  // Writes the block font's usual sizes into the slot, so the cut width and height must come after
  // it. The glyphs above are packed h bytes apiece, and a slot with another height would find the
  // wrong rows.
  plant_sp_font(s, glyphs_at);
  const auto u = static_cast<uint16_t>(s);
  drv_wr8(static_cast<uint16_t>(DRV_FONT_W + u), static_cast<uint8_t>(w));
  drv_wr8(static_cast<uint16_t>(DRV_FONT_H + u), static_cast<uint8_t>(h));
}

void plant_sp_font(int s, uint16_t glyphs_at) {
  FontSpec head;  // the block font's sizes; its glyphs lie at glyphs_at
  head.w = SP_FONT_W, head.h = SP_FONT_H, head.first = SP_FONT_FIRST, head.count = SP_FONT_COUNT;
  spk_font_slot(s, head, make_far(cur_dgroup, glyphs_at), 0, 0);
}

// The block font's rows use the left 6 columns only: cut to 6 they are
// whole.
FontSpec sp_font_spec() { return sp_font_spec(SP_FONT_W, SP_FONT_H); }

FontSpec sp_font_spec(int w, int h, bool proportional) {
  // The width is checked for a proportional font too, although that one takes its widths from the
  // character codes.
  if (w < 1 || w > 8 || h < 1) throw std::invalid_argument("sp_font_spec: glyphs of 1 to 8 columns");
  FontSpec font;
  font.kind = proportional ? 1 : 0;
  font.w = static_cast<uint8_t>(proportional ? 8 : w);
  font.h = static_cast<uint8_t>(h);
  font.first = SP_FONT_FIRST, font.count = SP_FONT_COUNT;
  for (int c = font.first; c < font.first + font.count; ++c) {
    // Proportional widths run from 3 to 8: 'A' gives 3 + 65 % 6 = 8 and 'B' gives 3 + 66 % 6 = 3,
    // whose mask is E0h.
    const int cw = proportional ? 3 + c % 6 : w;
    if (proportional) font.widths.push_back(static_cast<uint8_t>(cw));
    const auto mask = static_cast<uint8_t>(0xFF00 >> cw);
    Bytes rows;
    for (int r = 0; r < h; ++r) rows.push_back(static_cast<uint8_t>(sp_glyph_row(static_cast<uint8_t>(c), r) & mask));
    font.glyphs.push_back(rows);
  }
  return font;
}

void plant_font_spec(int s, const FontSpec& f, const std::function<uint16_t(const Bytes&)>& plant) {
  if (f.w > 8) throw std::invalid_argument("plant_font_spec: glyphs wider than a byte");
  // The widths decide the form here, not the kind: a font with kind 1 but no widths would be
  // planted as plain glyph rows.
  const bool proportional = !f.widths.empty();
  Bytes bytes;
  if (proportional) {
    bytes = fnt_unpacked(f);
  } else {
    for (const Bytes& g : f.glyphs) bytes.insert(bytes.end(), g.begin(), g.end());
  }
  const uint16_t at = plant(bytes);
  const auto n = static_cast<uint16_t>(f.glyphs.size());
  // The unpacked form holds n offset words, n width bytes and then the glyphs. With 96 glyphs the
  // widths begin at +192 and the glyphs at +288.
  if (proportional)
    spk_font_slot(s, f, make_far(cur_dgroup, static_cast<uint16_t>(at + 3 * n)), make_far(cur_dgroup, at),
                  make_far(cur_dgroup, static_cast<uint16_t>(at + 2 * n)));
  else
    spk_font_slot(s, f, make_far(cur_dgroup, at), 0, 0);
}

void model_msg_box(std::vector<uint8_t>& pic, int y, int h, uint8_t fg, const std::vector<std::string>& lines) {
  model_msg_box(pic, y, h, fg, lines, sp_font_spec());
}

void model_msg_box(std::vector<uint8_t>& pic, int y, int h, uint8_t fg, const std::vector<std::string>& lines,
                   const FontSpec& font) {
  // The drawing below moves on by font.w for every character and reads one byte a row, which holds
  // for such a font only.
  if (font.kind != 0 || font.w > 8) throw std::logic_error("model_msg_box: only a fixed font of one byte a row");
  // Pixels outside 320 x 200 are dropped, so a box may hang over an edge; pic itself must have all
  // 64000 bytes.
  auto put = [&pic](int x, int yy, uint8_t c) {
    if (x >= 0 && x < 320 && yy >= 0 && yy < 200) pic[static_cast<size_t>(yy * 320 + x)] = c;
  };
  for (int yy = y; yy < y + h; ++yy)
    for (int x = 0; x < 320; ++x) {
      // The later test wins: the corners take the side colour 199, and in a box one row high the
      // bottom colour 201 replaces the top's 198.
      uint8_t c = 200;
      if (yy == y) c = 198;
      if (yy == y + h - 1) c = 201;
      if (x == 0 || x == 319) c = 199;
      put(x, yy, c);
    }
  for (size_t k = 0; k < lines.size(); ++k) {
    int x = 4;
    const int top = y + 2 + static_cast<int>(k) * font.h;
    for (char ch : lines[k]) {
      // The cast keeps codes from 80h up positive where char is signed; a character outside the
      // font throws instead of leaving a gap in the model.
      const int g = static_cast<uint8_t>(ch) - font.first;
      if (g < 0 || g >= font.count) {
        char code[8];
        std::snprintf(code, sizeof code, "%02Xh", static_cast<unsigned>(static_cast<uint8_t>(ch)));
        throw std::logic_error(std::string("model_msg_box: character ") + code + " is not in the font");
      }
      // Only set bits are painted, bit 7 leftmost, so the box shows through the rest of the glyph.
      const Bytes& rows = font.glyphs.at(static_cast<size_t>(g));
      for (int r = 0; r < font.h; ++r)
        for (int b = 0; b < font.w; ++b)
          if (rows.at(static_cast<size_t>(r)) & (0x80 >> b)) put(x + b, top + r, fg);
      x += font.w;
    }
  }
}

}  // namespace kit
