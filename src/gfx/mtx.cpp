// Drawing, scrolling and closing the tile matrix.
#include "gfx/mtx.h"

#include "core/layout.h"
#include "core/mem.h"
#include "dos/far_heap.h"
#include "dos/near_heap.h"
#include "gfx/gfx_driver.h"
#include "gfx/vga_drv.h"

namespace {

// Draws a map of tile numbers as a grid of cached tiles, moves the scroll position and releases
// the storage. Scrolling changes only two data segment words; the next draw adds them to the
// cell's row and column, wraps the sums to the map size and follows row slot, tile number and tile
// offset to the blit. Closing frees the rows, then the tiles in the way the adapter needs, then
// the offset table.
int16_t mtx_w16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }
int16_t vi16(int index) { return static_cast<int16_t>(ds_rd16(layout_var(index))); }
void vset16(int index, int32_t v) { ds_wr16(layout_var(index), static_cast<uint16_t>(v)); }

// (i + scroll) mod n, made non-negative; a zero n would have trapped.
int16_t wrap_index(int32_t i, int16_t n) {
  if (n == 0) return static_cast<int16_t>(div_unreachable("mtx_draw"));
  int32_t k = i % n;
  // The remainder takes the sign of i, so scrolling above the top needs this: i = -1 with n = 10
  // gives -1, then 9, the last row.
  if (k < 0) k += n < 0 ? -n : n;
  return mtx_w16(k);
}

uint16_t row_slot(int32_t i) { return static_cast<uint16_t>(layout_var(G_mtx_rows) + 2 * i); }

}  // namespace

void mtx_draw(int16_t x, int16_t y, int16_t w, int16_t h) {
  const int16_t tw = vi16(G_mtx_tw), th = vi16(G_mtx_th);
  if (tw == 0 || th == 0) return;
  const int32_t rows = h / th;
  if (rows < 1) return;
  const int32_t cols = w / tw;
  const int16_t lim_x = vi16(G_mtx_lim_x), lim_y = vi16(G_mtx_lim_y);
  const int16_t nrows = vi16(G_mtx_nrows), ncols = vi16(G_mtx_ncols);
  const int16_t sx = vi16(G_mtx_scroll_x), sy = vi16(G_mtx_scroll_y);
  const uint16_t frame = layout_var(G_mtx_frame);
  const uint16_t offsets = ds_rd16(layout_var(G_mtx_offsets));
  for (int32_t r = 0; r < rows; ++r) {
    const int16_t ty = mtx_w16(y + r * th);
    // Both ends are exclusive, so a cell at exactly 0 is skipped as well as one at the limit.
    if (ty <= 0 || ty >= lim_y) continue;
    const uint16_t row = ds_rd16(row_slot(wrap_index(r + sy, nrows)));
    for (int32_t c = 0; c < cols; ++c) {
      const int16_t tx = mtx_w16(x + MTX_COLUMN_STEP * c);
      if (tx <= 0 || tx >= lim_x) continue;
      const uint16_t tile = ds_rd16(static_cast<uint16_t>(row + 2 * wrap_index(c + sx, ncols)));
      // One frame record serves the whole grid; its offset word must be set before the blit and
      // keeps the last tile's value afterwards.
      ds_wr16(static_cast<uint16_t>(frame + BMF_OFF), ds_rd16(static_cast<uint16_t>(offsets + 2 * tile)));
      gfx_cache_blit(frame, tx, ty);
    }
  }
}

void mtx_scroll(int16_t direction, int16_t n) {
  switch (direction) {
    // The position is stored unwrapped, and wrap_index folds it when drawing.
    case MTX_UP: vset16(G_mtx_scroll_y, vi16(G_mtx_scroll_y) - n); break;
    case MTX_DOWN: vset16(G_mtx_scroll_y, vi16(G_mtx_scroll_y) + n); break;
    case MTX_LEFT: vset16(G_mtx_scroll_x, vi16(G_mtx_scroll_x) - n); break;
    case MTX_RIGHT: vset16(G_mtx_scroll_x, vi16(G_mtx_scroll_x) + n); break;
    default: break;
  }
}

void mtx_free_row(int16_t i) {
  const uint16_t slot = row_slot(i);
  rtl_free(ds_rd16(slot));
  ds_wr16(slot, 0);
}

void mtx_free_rows() {
  const int16_t n = vi16(G_mtx_nrows);
  for (int16_t i = 0; i < n; ++i) mtx_free_row(i);
}

void mtx_close() {
  mtx_free_rows();
  const uint8_t adapter = ds_rd8(layout_var(G_drv_adapter));
  const uint16_t offsets_var = layout_var(G_mtx_offsets);
  if (adapter == MTX_CACHE_ADAPTER_A || adapter == MTX_CACHE_ADAPTER_B) {
    gfx_cache_reset(0);
  } else if (adapter == MTX_BLOCK_ADAPTER_A || adapter == MTX_BLOCK_ADAPTER_B) {
    dos_free(make_far(ds_rd16(static_cast<uint16_t>(layout_var(G_mtx_frame) + BMF_SEG)), ds_rd16(offsets_var)));
  }
  rtl_free(ds_rd16(offsets_var));
  // Cleared, so that a second close cannot free the table again.
  ds_wr16(offsets_var, 0);
}
