// Screen pictures and the tile matrix.
#include "dos/res_screen.h"

#include <algorithm>

#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/chunk.h"
#include "dos/far_heap.h"
#include "dos/near_heap.h"
#include "dos/packed.h"
#include "dos/res_bitmap.h"
#include "dos/res_internal.h"
#include "dos/res_screen_test.h"
#include "dos/volume.h"
#include "dos/vqt_unpack.h"

// Draws full-screen pictures out of chunk files and loads a tile set with its map. scr_load takes
// the VQT form when the file has one; otherwise it puts the chunk position back and hands the same
// handle to scr_load_planes, which streams one or two planes through a near buffer to the driver.
// bmp_mtx_load moves the tiles into the driver, builds their offset table and ends in load_map,
// which opens the same name again. The map's size and row pointers live in layout variables that
// free_rows also relies on, so those must stay in step with each other.
void (*scr_ega_restore)() = nullptr;

namespace {

using res::chunk_file;
using res::find;

// How many row pointers the table at G_mtx_rows may hold. While it is 0, load_map stops the
// program; free_rows uses it as a second bound, so it must not be lowered while a map is loaded.
uint16_t g_row_room = 0;

// The word passes through the data-segment stack because my_fread takes a near offset. *v is
// written even after a short read, so its value counts only when the result is true.
bool resc_read_u16(uint16_t h, uint16_t* v) {
  const uint16_t saved = dg_sp;
  const uint16_t b = stk_alloc(2);
  const bool ok = my_fread(b, 1, 2, h) == 2;
  *v = ds_rd16(b);
  dg_sp = saved;
  return ok;
}

// The stream covers the chunk that h stands in, so a successful find must come directly before
// this call.
int16_t resc_open_stream(uint16_t h) {
  const uint16_t saved = dg_sp;
  const int16_t s = pk_open(0, h, ds_lit("r"), chunk_size(h));
  dg_sp = saved;
  return s;
}

// Unpacks up to n bytes into the near buffer (the rest of it as it was).
void unpack_band(int16_t s, uint16_t buf, uint16_t n) {
  uint16_t got = 0;
  while (got < n) {
    // One read may deliver less than asked, so each turn asks for the remainder. End of data or an
    // error ends the loop without telling the caller.
    const int16_t r = pk_read(s, make_far(cur_dgroup, static_cast<uint16_t>(buf + got)), static_cast<uint16_t>(n - got));
    if (r <= 0) break;
    got = static_cast<uint16_t>(got + r);
  }
}

// Draws a plane stream in bands of the buffer's rows: the BIN: plane (put),
// the VGA: plane (or) or the AMG: plane (quarter bytes expanded, or).
void bands(int16_t s, uint16_t buf, uint16_t size, uint16_t u, uint16_t width, uint16_t height, int kind) {
  // size must be at least u: with rows_per at 0 the loop would not advance. A 320 by 200 picture
  // has u = 160, so a 20480-byte buffer holds 128 rows and the bands are 128 and 72 rows.
  const uint16_t rows_per = static_cast<uint16_t>(size / u);
  for (uint16_t y = 0; y < height; y = static_cast<uint16_t>(y + rows_per)) {
    const auto c = static_cast<uint16_t>(std::min<uint32_t>(rows_per, height - y));
    const auto bytes = static_cast<uint16_t>(u * c);
    const far_ptr p = make_far(cur_dgroup, buf);
    if (kind == 2) {
      // The packed quarter is read to the front of the buffer and expanded over itself to the full
      // band: 72 rows of 160 bytes need 2880 bytes read for 11520.
      const auto q = static_cast<uint16_t>(bytes / 4);
      unpack_band(s, buf, q);
      amiga_to_nibbles(p, p, q);
    } else {
      unpack_band(s, buf, bytes);
    }
    // The width is made even so that it agrees with u, which counts two pixels to a byte and drops
    // an odd last one.
    res::drv_slot(kind == 0 ? 17 : 18, p, int16_t{0}, static_cast<int16_t>(y),
                  static_cast<int16_t>(width & ~1u), static_cast<int16_t>(c));
  }
}

uint16_t mvar(int index) { return layout_var(index); }

void free_rows() {
  const uint16_t rows = mvar(G_mtx_rows);
  const uint16_t n = ds_rd16(mvar(G_mtx_nrows));
  for (uint16_t r = 0; r < n && r < g_row_room; ++r) {
    const auto at = static_cast<uint16_t>(rows + 2 * r);
    rtl_free(ds_rd16(at));
    ds_wr16(at, 0);
  }
}

// Step 5 of bmp_mtx_load: the map.
int16_t load_map(uint16_t name) {
  const chunk_file f(name);
  if (!f.h) return 0;
  if (g_row_room == 0) host_fatal("%s", MTX_MSG_ROOM);
  // The old rows must go while mtx_nrows still tells how many there are. With the count then at 0,
  // a failed check below leaves an empty map.
  free_rows();
  ds_wr16(mvar(G_mtx_nrows), 0);
  uint16_t cols = 0, rows = 0;
  if (find(f.h, "BMP:MTX:") < 0 || !resc_read_u16(f.h, &cols) || !resc_read_u16(f.h, &rows)) return 0;
  // The map is drawn modulo its size: both at least 1, inside the rows'
  // room and a near block.
  if (cols == 0 || rows == 0 || rows > g_row_room || cols > 0x7FF0) return 0;
  ds_wr16(mvar(G_mtx_ncols), cols);
  ds_wr16(mvar(G_mtx_nrows), rows);
  const uint16_t tab = mvar(G_mtx_rows);
  bool ok = true;
  // The loop goes on after a failed allocation so that all entries below mtx_nrows are written;
  // free_rows reads each of them on the failure path.
  for (uint16_t r = 0; r < rows; ++r) {
    const uint16_t row = res::near_alloc(static_cast<uint16_t>(2 * cols));
    ds_wr16(static_cast<uint16_t>(tab + 2 * r), row);
    ok = ok && row != 0;
  }
  // The file stores the map column by column, memory row by row. With 2 rows, the third word of
  // the file belongs to row 0, column 1.
  for (uint16_t c = 0; ok && c < cols; ++c)
    for (uint16_t r = 0; ok && r < rows; ++r) {
      uint16_t v = 0;
      ok = resc_read_u16(f.h, &v);
      ds_wr16(static_cast<uint16_t>(ds_rd16(static_cast<uint16_t>(tab + 2 * r)) + 2 * c), v);
    }
  if (!ok) {
    free_rows();
    ds_wr16(mvar(G_mtx_nrows), 0);
    return 0;
  }
  return 1;
}

}  // namespace

void mtx_test_set_row_room(uint16_t rows) { g_row_room = rows; }

void scr_load(uint16_t file_or_handle, uint16_t) {
  const chunk_file f(file_or_handle);
  if (!f.h) return;
  const uint16_t saved = dg_sp;
  const uint16_t slot = stk_alloc(CHUNK_SLOT_BYTES);
  // The failed search below may leave the handle elsewhere, and the plane loader must search from
  // where the caller stood.
  chunk_save(slot, f.h);
  if (find(f.h, "SCR:VQT:") < 0) {
    // The slot lies on the data-segment stack, so it is read back before dg_sp releases it.
    chunk_restore(slot);
    dg_sp = saved;
    scr_load_planes(f.h);
    return;
  }
  const int32_t size = chunk_size(f.h);
  const far_ptr block = size > 0 ? dos_alloc(static_cast<uint32_t>(size), 0, 0) : 0;
  if (block) {
    if (read_far_block(block, static_cast<uint32_t>(size), f.h)) {
      const uint16_t rec = vqt_begin(block);
      if (rec) {
        // The record is stored in the layout variable before the root node, the whole screen, is
        // drawn.
        ds_wr16(layout_var(G_vqt_ctx), rec);
        vqt_scr_node(0, 0, SCR_W, SCR_H);
        vqt_end();
      }
    }
    dos_free(block);
  }
  dg_sp = saved;
}

int16_t scr_load_planes(uint16_t file_or_handle) {
  uint16_t width = SCR_W, height = SCR_H;
  if (scr_ega_restore) scr_ega_restore();
  const chunk_file f(file_or_handle);
  if (!f.h) return SCR_FAILED;
  // A file without a DIM chunk keeps 320 by 200, but one whose DIM chunk is cut short fails.
  if (find(f.h, "SCR:DIM:") >= 0 && (!resc_read_u16(f.h, &width) || !resc_read_u16(f.h, &height))) return SCR_FAILED;
  const auto u = static_cast<uint16_t>(width / 2);
  // A row of at least one byte (AMG: planes take a quarter of a row).
  if (u == 0 || width > 0x7FFF || height > 0x7FFF) return SCR_FAILED;
  if (find(f.h, "SCR:BIN:") < 0) return SCR_FAILED;
  int16_t s = resc_open_stream(f.h);
  if (s < 0) return SCR_FAILED;
  // Computed in 32 bits because a wide picture passes 64 KB. Each failed try halves the buffer,
  // from 128 rows down to one, so every size tried still holds whole rows.
  uint32_t size = uint32_t{u} * SCR_BAND_ROWS;
  uint16_t buf = 0;
  while (size >= u) {
    if (size <= 0xFFF0 && (buf = res::near_alloc(static_cast<uint16_t>(size))) != 0) break;
    size /= 2;
  }
  int16_t result = SCR_FAILED;
  if (buf) {
    const auto bytes = static_cast<uint16_t>(size);
    bands(s, buf, bytes, u, width, height, 0);
    result = SCR_LOW_NIBBLES;
    if (ds_rd8(layout_var(G_drv_dac_flag)) != 0) {
      // The first stream is closed before the handle moves to another chunk, and s = -1 keeps the
      // close at the end from repeating it. If neither extra plane opens, the result stays
      // SCR_LOW_NIBBLES.
      pk_close(s);
      s = -1;
      if (find(f.h, "SCR:VGA:") >= 0 && (s = resc_open_stream(f.h)) >= 0) {
        bands(s, buf, bytes, u, width, height, 1);
        result = SCR_WITH_VGA;
      } else if (find(f.h, "SCR:AMG:") >= 0 && (s = resc_open_stream(f.h)) >= 0) {
        bands(s, buf, bytes, u, width, height, 2);
        result = SCR_WITH_AMG;
      }
    }
    rtl_free(buf);
  }
  if (s >= 0) pk_close(s);
  return result;
}

int16_t bmp_mtx_load(uint16_t name) {
  const uint8_t adapter = ds_rd8(layout_var(G_drv_adapter));
  if (adapter == 8 || adapter == 2) res::drv_slot(32, uint16_t{0});
  const uint16_t set = bmp_load(name);
  if (!set) return 0;
  const uint16_t first = ds_rd16(set);
  // The first tile's size stands for the whole set. Tiles of 32 by 20 give the limits 288 and 180
  // below.
  const uint16_t tw = ds_rd16(static_cast<uint16_t>(first + 6)), th = ds_rd16(static_cast<uint16_t>(first + 8));
  const uint16_t frame = mvar(G_mtx_frame);
  ds_wr16(mvar(G_mtx_scroll_x), 0);
  ds_wr16(mvar(G_mtx_scroll_y), 0);
  ds_wr16(mvar(G_mtx_tw), tw);
  ds_wr16(mvar(G_mtx_th), th);
  ds_wr16(static_cast<uint16_t>(frame + 6), tw);
  ds_wr16(static_cast<uint16_t>(frame + 8), th);
  ds_wr16(mvar(G_mtx_lim_x), static_cast<uint16_t>(SCR_W - tw));
  ds_wr16(mvar(G_mtx_lim_y), static_cast<uint16_t>(SCR_H - th));
  // Counted now because the set's table is gone by the time the offsets are built.
  const auto tiles = static_cast<uint16_t>(bmp_count(set));
  if (static_cast<uint16_t>(res::drv_slot(31, set)) == 0) {
    bmp_free(set);
    return 0;
  }
  // Copied from the first tile before bmp_free_table releases the table.
  ds_wr16(frame, ds_rd16(first));
  bmp_free_table(set);
  const uint16_t offs_var = mvar(G_mtx_offsets);
  rtl_free(ds_rd16(offs_var));
  const uint16_t offs = res::near_alloc(static_cast<uint16_t>(2 * tiles));
  ds_wr16(offs_var, offs);
  if (!offs) return 0;
  // The factor turns a tile's row number into its offset: with adapter 3 and 20-row tiles, tile 2
  // gets 4 * 2 * 20 = 160. An adapter not named here gets 0 for all tiles.
  const uint16_t per = adapter == 1 || adapter == 2 ? 1 : adapter == 3 ? 4 : adapter == 8 ? 2 : 0;
  for (uint16_t k = 0; k < tiles; ++k)
    ds_wr16(static_cast<uint16_t>(offs + 2 * k), static_cast<uint16_t>(per * k * th));
  return load_map(name);
}

namespace {

// The constant exists for its initialiser, which registers both loaders during static
// initialisation.
[[maybe_unused]] const bool res_screen_codeptrs = [] {
  codeptr_register_shared(F_scr_load_planes, codeptr_thunk<scr_load_planes>);
  codeptr_register_shared(F_bmp_mtx_load, codeptr_thunk<bmp_mtx_load>);
  return true;
}();

}  // namespace
