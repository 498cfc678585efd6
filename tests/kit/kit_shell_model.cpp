// Kit model of the mission shell's drawing toolkit, from its drawing rules.
#include "kit/kit_shell_model.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "core/mem.h"
#include "gfx/gfx_driver.h"
#include "campaign/shell_util.h"
#include "kit/kit_chunk.h"
#include "kit/kit_dialog_pixels.h"
#include "kit/kit_layout.h"
#include "kit/kit_lm.h"
#include "kit/kit_shell.h"
#include "dos/far_heap.h"
#include "dos/res_font.h"
#include "shell/alert.h"
#include "shell/draw.h"

namespace kit {

namespace {

constexpr int SM_BLOCK = 10;  // the plate buffer's side

// Gives null for a number outside the list, which lets tiles() skip its drawing; the other pieces
// are fetched with parts.at, which throws instead.
const FrameSpec* sm_part(const std::vector<FrameSpec>& parts, int n) {
  return n >= 0 && n < static_cast<int>(parts.size()) ? &parts[static_cast<size_t>(n)] : nullptr;
}

// Font i of the look: 421Ah fixed 6 wide, the others proportional (2 to 6
// pixels), heights 7 to 11; characters 32 to 95, the space blank.
FontSpec sm_font(int i) {
  FontSpec f;
  f.kind = i == 0 ? 0 : 1;
  f.first = 32;
  f.count = 64;
  f.h = static_cast<uint8_t>(7 + i);
  f.w = 6;
  for (int g = 0; g < f.count; ++g) {
    // Glyph 1 of font 1 gets 2 + (7 + 1) % 5 = 5 pixels. Font 0 stores no width list, and edge()
    // takes the empty list as the sign to use f.w.
    const int w = i == 0 ? 6 : g == 0 ? 3 : 2 + (g * 7 + i) % 5;
    if (i != 0) f.widths.push_back(static_cast<uint8_t>(w));
    Bytes rows;
    for (int r = 0; r < f.h; ++r) {
      int v = (g * 37 + r * 11 + i * 5) & 0xFF;
      // Keeps the w leftmost bits, since column 0 of a glyph is bit 80h: w = 3 leaves the mask
      // E0h.
      v &= (0xFF << (8 - w)) & 0xFF;
      // A row that the mask has emptied gets its first pixel, so no character but the space has a
      // blank row.
      if (v == 0) v = 0x80;
      rows.push_back(g == 0 ? uint8_t{0} : static_cast<uint8_t>(v));
    }
    f.glyphs.push_back(rows);
  }
  return f;
}

// A frame with transparent pixels and colours of its own (16 + 8k ..).
FrameSpec sm_frame(int k, int w, int h) {
  FrameSpec fr;
  fr.w = w;
  fr.h = h;
  // Each frame has seven colours: frame k ends at 22 + 8k and frame k + 1 starts at 24 + 8k, so a
  // pixel tells which frame it came from. Zero is the transparent pixel.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      fr.pixels.push_back((x * 5 + y * 3) % 7 == 0 ? uint8_t{0} : static_cast<uint8_t>(16 + 8 * k + (x + 3 * y) % 7));
  return fr;
}

}  // namespace

// ---- The look ----------------------------------------------------------------------

int16_t ShellLook::load_font(LmGame& g, const FontSpec& f, const std::string& name) {
  const Bytes file = fnt_file(f);
  std::FILE* out = std::fopen((g.dir().path() / name).c_str(), "wb");
  if (!out) throw std::runtime_error("ShellLook: cannot write " + name);
  std::fwrite(file.data(), 1, file.size(), out);
  // Closing writes out the buffered bytes, so it has to come before font_load opens the file by
  // its name.
  std::fclose(out);
  const int16_t slot = font_load(g.str(name));
  if (slot <= 0) throw std::runtime_error("ShellLook: font_load failed");
  return slot;
}

// The look changes a copy of the layout that prog_layout points to, so the chunk variable places
// set below stay out of the original table.
ShellLook::ShellLook(LmGame& g) : layout_(std::make_unique<layout_table>(*prog_layout)) {
  // The chunk reader's slots start free: a reused heap block holds old bytes.
  const uint16_t room = xmalloc(CHUNK_VAR_PLACES_BYTES);
  for (uint16_t k = 0; k < CHUNK_VAR_PLACES_BYTES; ++k) ds_wr8(static_cast<uint16_t>(room + k), 0);
  for (const auto& [index, off] : chunk_var_places(room)) layout_set_var(*layout_, index, off);
  use_ = std::make_unique<UseLayout>(layout_.get());
  plant_pk_methods(layout_var(G_pk_methods));
  // fonts[i] belongs to FONT_WORDS[i], and font() relies on this pairing. The word in the data
  // segment receives the slot that font_load returned.
  for (int i = 0; i < 5; ++i) {
    fonts.push_back(sm_font(i));
    ds_wr16(FONT_WORDS[i], static_cast<uint16_t>(load_font(g, fonts.back(), "SHL" + std::to_string(i) + ".FNT")));
  }
  const int part_sizes[8][2] = {{8, 16}, {12, 10}, {4, 4}, {24, 23}, {4, 20}, {20, 25}, {16, 15}, {12, 14}};
  for (int k = 0; k < 8; ++k) parts.push_back(sm_frame(k, part_sizes[k][0], part_sizes[k][1]));
  parts_set = make_set(parts);
  ds_wr16(0x5FE6, parts_set);
  grow_insignia(8);
  // 100 bytes hold one block of SM_BLOCK by SM_BLOCK pixels, the piece that title_plate copies
  // around.
  ds_wr32(0x6000, dos_alloc(100, 0, 0));
}

ShellLook::~ShellLook() = default;

// Frames made earlier stay as they are and new ones are appended, then a set of all of them is
// built and its word replaced, even when count adds none. Sizes vary with k: frame 1 is 20 by 18,
// frame 2 is 16 by 19.
void ShellLook::grow_insignia(int count) {
  for (int k = static_cast<int>(insignia.size()); k < count; ++k)
    insignia.push_back(sm_frame(8 + k, 16 + 4 * (k % 2), 17 + k % 3));
  insignia_set = make_set(insignia);
  ds_wr16(0x5FE4, insignia_set);
}

// Looks a font up by the address of its data segment word, not by the slot stored there; an
// address outside FONT_WORDS throws.
const FontSpec& ShellLook::font(uint16_t word) const {
  for (size_t i = 0; i < 5; ++i)
    if (FONT_WORDS[i] == word) return fonts[i];
  throw std::invalid_argument("ShellLook: no font word");
}

// Copies only as many pixels as both sides have, so a shorter page leaves the rest at their
// initial value.
ShellModel::ShellModel(const std::vector<uint8_t>& page) {
  for (size_t i = 0; i < px.size() && i < page.size(); ++i) px[i] = page[i];
}

// Horizontal, vertical and 45 degree lines have only one possible set of pixels and are drawn
// exactly. For other slopes just the two ends are certain, so the whole bounding box is marked
// DONT_CARE: from (15,1) to (20,5) that is 6 by 5 pixels.
void ShellModel::any_line(int c, int x1, int y1, int x2, int y2) {
  const int dx = x2 - x1, dy = y2 - y1;
  if (dx == 0 || dy == 0 || std::abs(dx) == std::abs(dy)) {
    line(c, x1, y1, x2, y2);
    return;
  }
  for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y)
    for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x) put(x, y, DONT_CARE);
  // The ends are painted after the box is marked, or the marking would wipe them out.
  put(x1, y1, c);
  put(x2, y2, c);
}

// The right and bottom limits are inclusive: tiles() passes x + w - 1 for its last column. The
// clip stays set until `clip` is cleared, which tiles() and frame_lines() do at their end.
void ShellModel::clip_to(int x1, int y1, int x2, int y2) {
  clip = true;
  cx1 = x1;
  cy1 = y1;
  cx2 = x2;
  cy2 = y2;
}

int ShellModel::center_x(const FontSpec& f, const std::string& s, int x, int w, bool bold) {
  return model_center_x(f, s, x, w, bold);
}

// The three copies lie one row apart and overlap, so their order matters: the middle one in c2 is
// drawn last and wins over both others.
void ShellModel::emboss(const FontSpec& f, const std::string& s, int x, int y, int c1, int c2, int c3) {
  text(f, s, x, y, c1);
  text(f, s, x, y + 2, c3);
  text(f, s, x, y + 1, c2);
}

// Paints one character, leaving set pixels that already hold `keep` untouched, and returns its
// width so that the caller can step on. A character outside the font draws nothing and returns 0.
int ShellModel::edge(const FontSpec& f, char ch, int x, int y, int keep, int paint, bool bold, bool transparent,
                     int bg) {
  const int g = static_cast<uint8_t>(ch) - f.first;
  if (g < 0 || g >= f.count) return 0;
  const int w = f.widths.empty() ? f.w : f.widths[static_cast<size_t>(g)];
  for (int r = 0; r < f.h; ++r) {
    const uint8_t bits = f.glyphs[static_cast<size_t>(g)][static_cast<size_t>(r)];
    for (int j = 0; j < w; ++j) {
      const bool set = (bits & (0x80 >> j)) != 0;
      // Bold also sets the pixel to the right of each set bit, but never past the width: bits A0h
      // in a 5 wide glyph paint columns 0 to 3.
      const bool after = j > 0 && (bits & (0x80 >> (j - 1))) != 0;
      if (set || (bold && after)) {
        if (at(x + j, y + r) != keep) put(x + j, y + r, paint);
      } else if (!transparent) {
        put(x + j, y + r, bg);
      }
    }
  }
  return w;
}

// ---- Boxes and frames --------------------------------------------------------------

void ShellModel::popup_box(ShellRect r) {
  const int x = r.x, y = r.y, w = r.w, h = r.h;
  fill(0xB8, x, y, w, h);
  // Only the four corner pixels of this outline survive, because the edge lines below start and
  // end one pixel short of them.
  outline(0xC4, x, y, w, h);
  line(0xC2, x + 1, y, x + w - 2, y);
  line(0xC0, x, y + 1, x, y + h - 2);
  line(0xC0, x + w - 1, y + 1, x + w - 1, y + h - 2);
  line(0xC7, x + 1, y + h - 1, x + w - 2, y + h - 1);
  outline(0xC3, x + 1, y + 1, w - 2, h - 2);
}

void ShellModel::inset_box(ShellRect r) {
  // x2 and y2 lie on the far edge, so the box is one pixel larger than its rectangle each way.
  // With x = 0 and w = 20 the lines reach column 20 and the last fill takes columns 2 to 18.
  const int x = r.x, y = r.y, x2 = r.x + r.w, y2 = r.y + r.h;
  line(0xC6, x, y, x2, y);
  line(0xC0, x, y, x, y2);
  line(0xC0, x2, y, x2, y2);
  line(0xB4, x, y2, x2, y2);
  line(0xC7, x + 1, y + 1, x2 - 1, y + 1);
  line(0xC7, x + 1, y + 1, x + 1, y2 - 1);
  line(0xC7, x2 - 1, y + 1, x2 - 1, y2 - 1);
  line(0xC2, x + 1, y2 - 1, x2 - 1, y2 - 1);
  fill(0xC0, x + 2, y + 2, r.w - 3, r.h - 3);
}

void ShellModel::bevel_box(ShellRect r) {
  const int x = r.x, y = r.y, x2 = r.x + r.w, y2 = r.y + r.h;
  // The fill ends one pixel before x2 and y2, and no line paints the two bottom corners (x, y2)
  // and (x2, y2), so these keep the picture underneath.
  fill(0xB8, x, y, r.w, r.h);
  line(0xC2, x, y, x2, y);
  line(0xB4, x + 1, y + 1, x2 - 1, y + 1);
  line(0xC0, x, y + 1, x, y2 - 1);
  line(0xC0, x2, y + 1, x2, y2 - 1);
  line(0xBF, x + 1, y + 2, x + 1, y2);
  line(0xBF, x2 - 1, y + 2, x2 - 1, y2);
  line(0xC4, x + 1, y2, x2 - 1, y2);
  // This row and the next come last because they run across the side lines.
  line(0xC1, x, y2 - 1, x2, y2 - 1);
  line(0xC0, x, y2 - 2, x2, y2 - 2);
}

void ShellModel::groove(ShellRect r, int single) {
  const int x = r.x, y = r.y, w = r.w, h = r.h;
  line(0xC2, x, y, x + w - 1, y);
  line(0xC0, x, y + 1, x, y + h - 2);
  line(0xC0, x + w - 1, y + 1, x + w - 1, y + h - 2);
  line(0xC7, x, y + h - 1, x + w - 1, y + h - 1);
  // With single 0 the groove is one row taller than its rectangle: this line lies at y + h, below
  // it.
  if (single == 0) line(0xC0, x, y + h, x + w - 1, y + h);
}

// Draws the top from xa to xb, the sides from below yc down to ye and the bottom from xd to xf at
// yg, so that the sides and the bottom can stop short of the corners. It ends by clearing the
// clip, so a caller has to set one before each call.
void ShellModel::frame_lines(int xa, int ya, int xb, int yc, int xd, int ye, int xf, int yg) {
  line(0xC2, xa, ya, xb, ya);
  line(0xB5, xa, ya + 1, xb, ya + 1);
  line(0xC0, xa, yc + 1, xa, ye);
  line(0xC0, xb, yc + 1, xb, ye);
  line(0xBF, xa + 1, yc + 2, xa + 1, ye);
  line(0xBF, xb - 1, yc + 2, xb - 1, ye);
  line(0xC1, xd, yg, xf, yg);
  line(0xC4, xd, yg - 1, xf, yg - 1);
  clip = false;
}

void ShellModel::frame(ShellRect r) {
  const int x2 = r.x + r.w, y2 = r.y + r.h;
  clip_to(r.x, r.y, x2, y2);
  frame_lines(r.x, r.y, x2, r.y, r.x, y2, x2, y2);
}

void ShellModel::frame_inset(ShellRect r, int inset, int top) {
  const int x2 = r.x + r.w, y2 = r.y + r.h;
  // The clip starts two rows down and so hides the top lines at r.y and r.y + 1; title_plate draws
  // its top edge itself, in pieces around the tab.
  clip_to(r.x, r.y + 2, x2, y2);
  frame_lines(r.x, r.y, x2, r.y + top, r.x + inset, y2 - inset, x2 - inset, y2);
}

void ShellModel::panel_fill_frame(ShellRect r) {
  // A clip left from earlier drawing would cut the fill, which runs before frame() sets its own.
  // The frame's right and bottom lines lie one pixel beyond the fill.
  clip = false;
  fill(0xC1, r.x, r.y, r.w, r.h);
  frame(r);
}

// ---- Panels and rivets ------------------------------------------------------------

void ShellModel::tiles(const std::vector<FrameSpec>& parts, int x, int y, int w, int h) {
  const FrameSpec* tile = sm_part(parts, SM_TILE);
  // Without a tile or a height nothing is painted. The width test keeps the step above zero; with
  // a step of 0 the inner loop would not end.
  if (h > 0 && tile != nullptr && tile->w > 2) {
    clip_to(x, y, x + w - 1, y + h - 1);
    const int step = tile->w - 2;
    int s = x;
    for (int ty = y; ty <= y + h - 1; ty += 3) {
      // Each band starts 4 pixels further right than the last and steps back one tile when it
      // would leave a gap at the left. With x = 0 and a 24 wide tile the starts are -22, -18, -14,
      // -10, -6, -2, then 2 - 22 = -20.
      if (s >= x) s -= step;
      for (int tx = s; tx <= x + w - 1; tx += step) sprite(*tile, tx, ty);
      s += 4;
    }
  }
  // Cleared even when nothing was painted, so no caller keeps a clip across tiles().
  clip = false;
}

void ShellModel::corner_rivets(const std::vector<FrameSpec>& parts, ShellRect r) {
  const FrameSpec& rv = parts.at(SM_RIVET);
  sprite(rv, r.x + 2, r.y + 2);
  sprite(rv, r.x + 2, r.y + r.h - 6);
  sprite(rv, r.x + r.w - 5, r.y + 2);
  sprite(rv, r.x + r.w - 5, r.y + r.h - 6);
}

void ShellModel::riveted_panel(const std::vector<FrameSpec>& parts, ShellRect r) {
  tiles(parts, r.x, r.y, r.w, r.h);
  frame(r);
  corner_rivets(parts, r);
}

void ShellModel::side_riveted_panel(const std::vector<FrameSpec>& parts, ShellRect r) {
  tiles(parts, r.x, r.y, r.w, r.h);
  frame(r);
  // For r.y = 0 and r.h = 40 the rivets start at rows 5, 12, 19, 26 and 33, the last one not above
  // 34.
  for (int y = r.y + 5; y <= r.y + r.h - 6; y += 7) {
    sprite(parts.at(SM_RIVET), r.x + 4, y);
    sprite(parts.at(SM_RIVET), r.x + r.w - 6, y);
  }
}

void ShellModel::rivets(const std::vector<FrameSpec>& parts, int x, int y, int n) {
  for (int k = 0; k < n; ++k) sprite(parts.at(SM_RIVET), x, y + 7 * k);
}

void ShellModel::bottom_bar(const std::vector<FrameSpec>& parts, int y) {
  sprite(parts.at(SM_BOTTOM_END), 0, y - 25);
  sprite(parts.at(SM_BOTTOM_END), 296, y - 25, true);
}

void ShellModel::title_bar(const std::vector<FrameSpec>& parts, const FrameSpec* insignia, const FontSpec& f,
                           const std::string& text, int columns) {
  const ShellRect r{49, 0, 219, 23};
  clip = false;
  tiles(parts, r.x, r.y, r.w, r.h);
  frame(r);
  sprite(parts.at(SM_BAR_END), 0, 0);
  sprite(parts.at(SM_BAR_END), 295, 0, true);
  sprite(parts.at(SM_BAR_INNER), 21, 0);
  sprite(parts.at(SM_BAR_INNER), 266, 0, true);
  if (insignia != nullptr) {
    sprite(*insignia, 24, 2);
    sprite(*insignia, 272, 2);
  }
  const int tx = center_x(f, text, r.x, r.w);
  emboss(f, text, tx, r.y + 3, 0xC1, 0xC0, 0xB1);
  const int d = tx - r.x;
  // Unless the caller gives a count, the gap left of the text decides: d = 20 gives 2 columns, d =
  // 40 is held at 4, and a gap under 7, or a text wider than the strip, gives none.
  const int cols = columns >= 0 ? columns : d > 34 ? 4 : d < 7 ? 0 : d / 7;
  for (int i = 1; i <= cols; ++i)
    for (const int ry : {r.y + 3, r.y + 10, r.y + 17}) {
      sprite(parts.at(SM_RIVET), r.x + 7 * i - 3, ry);
      sprite(parts.at(SM_RIVET), r.x + r.w - 7 * i, ry);
    }
}

// ---- The title plate -------------------------------------------------------------

std::vector<int> ShellModel::get_block(int sx, int sy) const {
  // The block is read whole before put_block writes, so source and target may overlap. Its ints
  // are wide enough for whatever at() returns, DONT_CARE included.
  std::vector<int> b(SM_BLOCK * SM_BLOCK);
  for (int j = 0; j < SM_BLOCK; ++j)
    for (int i = 0; i < SM_BLOCK; ++i) b[static_cast<size_t>(j * SM_BLOCK + i)] = at(sx + i, sy + j);
  return b;
}

void ShellModel::put_block(const std::vector<int>& b, int dx, int dy) {
  for (int j = 0; j < SM_BLOCK; ++j)
    for (int i = 0; i < SM_BLOCK; ++i) put(dx + i, dy + j, b[static_cast<size_t>(j * SM_BLOCK + i)]);
}

// The order is binding: tiles first, then block copies that take their pixels from the tiled body,
// then frame, label and tab ends on top. Without `buffer` the copies are left out, and the slopes
// take their colour from what is already there.
void ShellModel::title_plate(const std::vector<FrameSpec>& parts, const FontSpec& f, const std::string& label,
                             ShellRect r, bool buffer) {
  const FrameSpec& tab = parts.at(SM_TAB_END);
  const int x = r.x, y = r.y, w = r.w, h = r.h, m = tab.h;
  const int tx = center_x(f, label, x, w), tw = model_text_width(f, label);
  tiles(parts, x, y + m, w, h - m - 5);
  tiles(parts, x + 6, y + m - 7, w - 12, 7);
  line(0xC2, tx - 6, y, tx + tw + 1, y);
  line(0xC2, x + 7, y + m - 7, tx - 14, y + m - 7);
  line(0xC2, tx + tw + 11, y + m - 7, x + w - 7, y + m - 7);
  line(0xB5, tx - 6, y + 1, tx + tw + 1, y + 1);
  line(0xB5, x + 6, y + m - 6, tx - 19, y + m - 6);
  line(0xB5, tx + tw + 17, y + m - 6, x + w - 6, y + m - 6);
  // The tab's left block and slope: 8 columns, the one at tx - 26 + n
  // running from row y + 5 + (8 - n) down to y + 13.
  if (buffer) put_block(get_block(tx - 17, y + m), tx - 17, y + 4);
  // Read after the block copy, since (tx - 17, y + 5) lies inside the copied block and gives the
  // slope its colour.
  int c = at(tx - 17, y + 5);
  for (int n = 8; n >= 1; --n) line(c, tx - 26 + n, y + 13 - n, tx - 26 + n, y + 13);
  if (buffer) {
    std::vector<int> b;
    // Covers the area behind the label in steps of 10 columns. It starts at tx - 7, so it runs at
    // least once even for an empty label and b is filled for the two copies after it.
    for (int bx = tx - 7; bx < tx + tw + 1; bx += 10) {
      b = get_block(bx, y + m);
      put_block(b, bx, y + 2);
      put_block(b, bx, y + m - 8);
    }
    // Reuses the last block of the loop: with tw = 25 it was read at tx + 23 and is put again at
    // tx + 22.
    put_block(b, tx + tw - 3, y + 2);
    put_block(b, tx + tw - 3, y + m - 8);
    put_block(get_block(tx + tw + 7, y + m), tx + tw + 7, y + 4);
  }
  c = at(tx + tw + 16, y + 5);
  // Mirrors the left slope: column tx + tw + 17 starts at row y + 5 and column tx + tw + 24 at y +
  // 12, both ending at y + 13.
  for (int n = 8; n >= 1; --n) line(c, tx + tw + 25 - n, y + 13 - n, tx + tw + 25 - n, y + 13);
  if (buffer)
    for (int bx = x + 5; bx < x + w - 9; bx += 10) put_block(get_block(bx, y + h - 20), bx, y + h - 10);
  // The frame follows the copies, which would otherwise paint over its lower lines.
  frame_inset(r, 6, m);
  emboss(f, label, tx, y + 5, 0xC1, 0xC0, 0xB1);
  sprite(tab, tx - tab.w - 2, y, true);
  sprite(tab, tx + tw + 1, y);
  // Comes last because it samples colours from the finished plate.
  plate_corners(r, m);
}

void ShellModel::plate_corners(ShellRect r, int top) {
  const int x = r.x, y = r.y, xw = r.x + r.w, h = r.h;
  // Cuts one row of a corner: px0 gets the edge colour, and the pixels from there inward take the
  // colour found `reach` columns in. With x = 10, y = 0 and top = 23, the first cut is on row 17:
  // column 16 is the edge, and columns 17 to 24 take the colour of column 25.
  auto cut = [this](int px0, int py, int dir, int reach, int edge) {
    const int inner = at(px0 + dir * reach, py);
    put(px0, py, edge);
    line(inner, px0 + dir, py, px0 + dir * (reach - 1), py);
  };
  for (int p = x + 6; p >= x + 1; --p) cut(p, y + top + x - p, 1, 9, 0xC2);
  // The right side takes 7 steps from row y + top - 7, the left only 6 from y + top - 6, so the
  // two corners are not mirror images.
  for (int p = xw - 7; p <= xw - 1; ++p) cut(p, y + top - xw + p, -1, 9, 0xC2);
  for (int p = x + 1; p <= x + 5; ++p) cut(p, y + h - 6 - x + p, 1, 8, 0xC0);
  for (int p = xw - 1; p >= xw - 5; --p) cut(p, y + h - 6 + xw - p, -1, 8, 0xC0);
}

void ShellModel::plate_bottom(ShellRect r) {
  const int x = r.x, w = r.w, yb = r.y + r.h;
  any_line(0xC1, x + 15, yb + 1, x + 20, yb + 5);
  any_line(0xC1, x + w - 15, yb + 1, x + w - 20, yb + 5);
  any_line(0xC0, x + 16, yb + 1, x + 21, yb + 5);
  any_line(0xC0, x + w - 16, yb + 1, x + w - 21, yb + 5);
  // The level lines are drawn after the slanted ones to put known colours over the inner part of
  // their DONT_CARE boxes. On row yb + 2 only columns x + 15 to x + 17 stay open at the left.
  line(0xC4, x + 17, yb + 1, x + w - 17, yb + 1);
  line(0xC6, x + 18, yb + 4, x + w - 18, yb + 4);
  line(0xC1, x + 19, yb + 5, x + w - 19, yb + 5);
  line(0xBE, x + 18, yb + 2, x + w - 18, yb + 2);
  line(0xBE, x + 19, yb + 3, x + w - 19, yb + 3);
}

// The draw routine takes no arguments, so its rectangle and a zeroed hotspot entry reach it
// through the shell's own variables. The page is copied before the drawing; a model can start from
// that copy and repeat the drawing on it.
std::vector<uint8_t> draw_loaded_entry(ShellRig& rig, ShellRect r, void (*draw)()) {
  dialog_page_reset();
  const std::vector<uint8_t> before = dialog_back_page();
  ds_wr32(LM_HS_ENTRY, rig.far_plant(Bytes(HS_ENTRY_BYTES, 0)));
  lm_set_cur_rect({static_cast<int16_t>(r.x), static_cast<int16_t>(r.y), static_cast<int16_t>(r.w),
                   static_cast<int16_t>(r.h)});
  draw();
  return before;
}

}  // namespace kit
