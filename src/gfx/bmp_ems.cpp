// Bitmap sets in EMS and their draws.
#include "gfx/bmp_ems.h"

#include <cstring>

#include "core/layout.h"
#include "core/mem.h"
#include "dos/ems_lib.h"
#include "dos/far_heap.h"
#include "dos/res_bitmap.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_sprite.h"
#include "gfx/vga_drv.h"

namespace {

uint16_t frame_field(uint16_t frame, uint16_t f) { return static_cast<uint16_t>(frame + f); }
far_ptr pixels_of(uint16_t frame) {
  return make_far(ds_rd16(frame_field(frame, BMF_SEG)), ds_rd16(frame_field(frame, BMF_OFF)));
}

// Runs the draw with the frame's pixels reachable: an EMS frame's handle
// mapped and the frame segment in its segment word for the draw's length.
template <class Draw>
void draw_mapped(uint16_t frame, Draw draw) {
  const uint16_t seg_word = frame_field(frame, BMF_SEG);
  const uint16_t seg = ds_rd16(seg_word);
  if (seg >= BMP_EMS_HANDLE_LIMIT) {
    draw();
    ds_wr16(seg_word, seg);
    return;
  }
  const far_ptr page_frame = lib_ems_map(seg, 0);
  // A refused mapping leaves nothing of the frame to draw from.
  if (page_frame != 0) {
    ds_wr16(seg_word, far_seg(page_frame));
    draw();
    ds_wr16(seg_word, seg);
  }
  lib_ems_restore_map(seg);
}

}  // namespace

uint16_t bmp_to_ems(uint16_t set) {
  if (set == 0 || ds_rd16(set) == 0) return set;
  const uint16_t saved = dg_sp;
  const uint16_t word = stk_alloc(2);
  const uint32_t size = drv_call_bm_size(set, word);
  dg_sp = saved;
  if (ds_rd8(layout_var(G_ems_present)) == 0) return set;
  // A copy of a 16-bit count would lose the pixels beyond it.
  if (size >= BMP_EMS_MAX_BYTES) return set;
  const uint16_t handle = lib_ems_alloc(size);
  if (handle == 0) return set;
  const far_ptr page_frame = lib_ems_map(handle, 0);
  if (page_frame == 0) {
    lib_ems_restore_map(handle);
    lib_ems_free(handle);
    return set;
  }
  const far_ptr block = pixels_of(ds_rd16(set));
  const uint32_t first_lin = far_lin(block);
  if (size != 0) std::memmove(mem_range(far_lin(page_frame), size), mem_range(first_lin, size), size);
  for (int16_t i = static_cast<int16_t>(kv_bmp_count(set) - 1); i >= 0; --i) {
    const uint16_t frame = ds_rd16(static_cast<uint16_t>(set + 2 * i));
    const uint32_t lin = far_lin(pixels_of(frame));
    ds_wr16(frame_field(frame, BMF_SEG), handle);
    ds_wr16(frame_field(frame, BMF_OFF), static_cast<uint16_t>(lin - first_lin));
  }
  lib_ems_restore_map(handle);
  dos_free(make_far(far_seg(block), 0));
  return set;
}

uint16_t bmp_load_ems(uint16_t file_or_handle) {
  const uint16_t set = bmp_load_planes(file_or_handle);
  if (set != 0) bmp_to_ems(set);
  return set;
}

void bmp_free_ems(uint16_t set) {
  const uint16_t first = set != 0 ? ds_rd16(set) : uint16_t{0};
  if (first != 0) {
    const uint16_t seg_word = frame_field(first, BMF_SEG);
    const uint16_t seg = ds_rd16(seg_word);
    if (seg < BMP_EMS_HANDLE_LIMIT) {
      lib_ems_free(seg);
      // bmp_free releases the block that the first frame names.
      ds_wr16(seg_word, far_seg(dos_alloc(16, 0, 0)));
    }
  }
  bmp_free(set);
}

void bmp_draw_ems_flip(uint16_t frame, int16_t x, int16_t y, uint16_t flags) {
  draw_mapped(frame, [&] { gfx_sprite_flip(frame, x, y, flags); });
}

void bmp_draw_ems_scaled(uint16_t frame, int16_t x, int16_t y, uint16_t flags, int16_t w, int16_t h) {
  draw_mapped(frame, [&] { gfx_sprite_scaled(frame, x, y, flags, w, h); });
}

void bmp_draw_ems_rotated(uint16_t frame, int16_t x, int16_t y, int16_t angle, int16_t w, int16_t h, int16_t px,
                          int16_t py) {
  draw_mapped(frame, [&] { gfx_sprite_rotated_ind(frame, x, y, angle, w, h, px, py); });
}
