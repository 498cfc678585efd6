// The shared toolkit routines and the per-program table of their cells.
#include "gfx/ui_toolkit.h"

#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_prim.h"
#include "gfx/gfx_text.h"

namespace {

// Changes, saves and copies the current rectangle and draws engraved text for the two programs
// that share these routines. Each routine gets a row of data-segment offsets from
// `ui_cells_running` and works on those cells, so one body of code serves both programs.
// `text_engrave` draws the text twice, stores its colours in the two edge cells and then has
// `glyph_edge` recolour each character, which depends on the pixels and cells left by the steps
// before.
int16_t uit_rd(uint16_t cell) { return static_cast<int16_t>(ds_rd16(cell)); }
void uit_wr(uint16_t cell, int16_t v) { ds_wr16(cell, static_cast<uint16_t>(v)); }

// The glyph's bit (or byte) at row i, column j.
bool uit_glyph_set(const gfx_glyph_rec& g, int i, int j) {
  // Glyphs come with one byte per pixel or one bit per pixel. In the second form rows are padded
  // to whole bytes, leftmost pixel in the top bit: with w = 10, row 1, column 9 is byte 1 * 2 + 1
  // = 3, mask 40h.
  if (g.bytes) return far_rd8(far_add(g.bits, static_cast<uint32_t>(i * g.w + j))) != 0;
  const int row_bytes = (g.w + 7) / 8;
  const uint8_t b = far_rd8(far_add(g.bits, static_cast<uint32_t>(i * row_bytes + j / 8)));
  return (b & (0x80 >> (j & 7))) != 0;
}

}  // namespace

const ui_cells& ui_cells_running() {
  const int id = prog_current_id();
  if (id == PROG_LM) return ui_lm;
  if (id == PROG_KV) return ui_kv;
  host_fatal("shell_ui draw: toolkit function called from INTRO");
}

// There is a single slot, so a second save overwrites the first.
void rect_save() {
  const ui_cells& c = ui_cells_running();
  uit_wr(c.saved_x, uit_rd(c.rect_x));
  uit_wr(c.saved_y, uit_rd(c.rect_y));
  uit_wr(c.saved_w, uit_rd(c.rect_w));
  uit_wr(c.saved_h, uit_rd(c.rect_h));
}

void rect_grow(int16_t n) {
  const ui_cells& c = ui_cells_running();
  // Unsigned arithmetic makes the 16-bit wrap well defined. With n = 3, x = 10 and w = 20 become 7
  // and 26, so the right edge moves from 30 to 33.
  const auto u = static_cast<uint16_t>(n);
  ds_wr16(c.rect_x, static_cast<uint16_t>(ds_rd16(c.rect_x) - u));
  ds_wr16(c.rect_y, static_cast<uint16_t>(ds_rd16(c.rect_y) - u));
  ds_wr16(c.rect_w, static_cast<uint16_t>(ds_rd16(c.rect_w) + 2 * u));
  ds_wr16(c.rect_h, static_cast<uint16_t>(ds_rd16(c.rect_h) + 2 * u));
}

void lm_rect_shrink(int16_t n) {
  const ui_cells& c = ui_cells_running();
  const auto u = static_cast<uint16_t>(n);
  ds_wr16(c.rect_x, static_cast<uint16_t>(ds_rd16(c.rect_x) + u));
  ds_wr16(c.rect_y, static_cast<uint16_t>(ds_rd16(c.rect_y) + u));
  ds_wr16(c.rect_w, static_cast<uint16_t>(ds_rd16(c.rect_w) - 2 * u));
  ds_wr16(c.rect_h, static_cast<uint16_t>(ds_rd16(c.rect_h) - 2 * u));
}

void rect_copy() {
  const ui_cells& c = ui_cells_running();
  gfx_copy_rect(uit_rd(c.rect_x), uit_rd(c.rect_y), uit_rd(c.rect_w), uit_rd(c.rect_h));
}

int16_t glyph_edge(uint8_t ch, int16_t x, int16_t y) {
  const ui_cells& c = ui_cells_running();
  gfx_glyph_rec g{};
  if (!gfx_glyph(ch, g)) return 0;
  // A glyph without pixels still returns its width, so the caller's position advances.
  if (g.h == 0 || g.w == 0) return g.w;
  const auto keep = static_cast<uint8_t>(ds_rd16(c.edge_keep));
  const auto paint = static_cast<uint8_t>(ds_rd16(c.edge_paint));
  const uint8_t flags = drv_rd8(DRV_TEXT_FLAGS);
  const bool bold = flags & TEXT_BOLD;
  for (int i = 0; i < g.h; ++i) {
    bool prev = false;
    for (int j = 0; j < g.w; ++j) {
      const bool set = uit_glyph_set(g, i, j);
      const auto px = static_cast<int16_t>(x + j), py = static_cast<int16_t>(y + i);
      if (set || (bold && prev)) {
        // The test looks at the read page and the paint goes to the write page, so freshly drawn
        // text is recognised only when both are the same page.
        if (gfx_get_pixel(px, py) != keep) gfx_put_pixel(px, py, paint);
      } else if (!(flags & TEXT_NO_BG)) {
        gfx_put_pixel(px, py, drv_rd8(DRV_TEXT_BG));
      }
      // Holds the glyph's own pixel, not the painted one, so bold widens by one pixel only: a row
      // 1 0 0 is drawn as 1 1 0.
      prev = set;
    }
  }
  return g.w;
}

void text_engrave(uint16_t text, uint8_t c1, uint8_t c2, uint8_t c3, int16_t x, int16_t y) {
  if (text == 0) return;
  const ui_cells& c = ui_cells_running();
  // Bit 0 (transparent) joins whatever style the caller chose: a bold
  // caller's characters keep their extra pixel of advance.
  drv_wr8(DRV_TEXT_FLAGS, static_cast<uint8_t>(drv_rd8(DRV_TEXT_FLAGS) | TEXT_NO_BG));
  drv_wr8(DRV_TEXT_FG, c1);
  gfx_text(text, x, y);
  drv_wr8(DRV_TEXT_FG, c2);
  // For a stroke three rows high, the first pass puts c1 in rows 0 to 2 and this one c2 in rows 1
  // to 3. `glyph_edge` then keeps row 0, turns rows 1 and 2 into c3 and does not reach row 3.
  gfx_text(text, x, static_cast<int16_t>(y + 1));
  ds_wr16(c.edge_paint, c3);
  ds_wr16(c.edge_keep, c1);
  const int extra = (drv_rd8(DRV_TEXT_FLAGS) & TEXT_BOLD) ? 1 : 0;
  int16_t px = x;
  for (uint16_t i = 0;; ++i) {
    const uint8_t ch = ds_rd8(static_cast<uint16_t>(text + i));
    // The second test ends the walk after one trip through the segment when the text has no NUL.
    if (ch == 0 || i == 0xFFFF) break;
    px = static_cast<int16_t>(px + glyph_edge(ch, px, y) + extra);
  }
}

namespace {

// Where the programs' layout tables know these routines' addresses, the
// far pointers their data keep lead here.
[[maybe_unused]] const bool ui_toolkit_codeptrs = [] {
  codeptr_register_shared(F_rect_save, codeptr_thunk<rect_save>);
  codeptr_register_shared(F_rect_grow, codeptr_thunk<rect_grow>);
  codeptr_register_shared(F_rect_shrink, codeptr_thunk<lm_rect_shrink>);
  codeptr_register_shared(F_rect_copy, codeptr_thunk<rect_copy>);
  codeptr_register_shared(F_text_engrave, codeptr_thunk<text_engrave>);
  return true;
}();

}  // namespace
