// The scan-line flood fill and its point stack.
#include "gfx/gfx_flood.h"

#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/far_heap.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_prim.h"
#include "gfx/vga_drv.h"

namespace {

uint16_t rec() { return layout_var(G_flood_stack); }

// The read page is the write page during the fill and comes back on every
// way out.
struct read_page_as_write {
  uint16_t saved = drv_rd16(DRV_PAGE_READ);
  read_page_as_write() { drv_wr16(DRV_PAGE_READ, drv_rd16(DRV_PAGE_WRITE)); }
  ~read_page_as_write() { drv_wr16(DRV_PAGE_READ, saved); }
  read_page_as_write(const read_page_as_write&) = delete;
  read_page_as_write& operator=(const read_page_as_write&) = delete;
};

struct fill_area {
  int32_t x1, x2, y1, y2;
  uint16_t page;
  uint8_t seed;
  codeptr_fn get;  // slot 21, looked up once for the fill
  // A pixel of the region's colour: inside the clip rectangle, inside the
  // video window (a pixel there could never take the fill colour), and of
  // the seed colour by slot 21. `rowofs` is row y's offset.
  bool seed_at(int32_t x, int32_t y, uint16_t rowofs) const {
    if (x < x1 || x > x2 || y < y1 || y > y2) return false;
    if (vid_addr(page, int32_t{rowofs} + (x >> 2)) < 0) return false;
    const uint16_t a[2] = {static_cast<uint16_t>(x), static_cast<uint16_t>(y)};
    return static_cast<uint8_t>(get(a, 2)) == seed;
  }
};

}  // namespace

void flood_push(int16_t x, int16_t y) {
  const far_ptr base = ds_rd32(static_cast<uint16_t>(rec() + FLOOD_STACK_BASE));
  const far_ptr top = ds_rd32(static_cast<uint16_t>(rec() + FLOOD_STACK_TOP));
  if (static_cast<uint16_t>(far_off(top) - far_off(base)) >= FLOOD_STACK_BYTES) return;
  fp_wr16(far_seg(top), far_off(top), static_cast<uint16_t>(x));
  fp_wr16(far_seg(top), static_cast<uint16_t>(far_off(top) + 2), static_cast<uint16_t>(y));
  ds_wr32(static_cast<uint16_t>(rec() + FLOOD_STACK_TOP), make_far(far_seg(top), static_cast<uint16_t>(far_off(top) + 4)));
}

bool flood_pop(int16_t& x, int16_t& y) {
  const far_ptr base = ds_rd32(static_cast<uint16_t>(rec() + FLOOD_STACK_BASE));
  const far_ptr top = ds_rd32(static_cast<uint16_t>(rec() + FLOOD_STACK_TOP));
  if (far_off(top) == far_off(base)) return false;
  const auto at = static_cast<uint16_t>(far_off(top) - 4);
  x = static_cast<int16_t>(fp_rd16(far_seg(top), at));
  y = static_cast<int16_t>(fp_rd16(far_seg(top), static_cast<uint16_t>(at + 2)));
  ds_wr32(static_cast<uint16_t>(rec() + FLOOD_STACK_TOP), make_far(far_seg(top), at));
  return true;
}

void gfx_flood(int16_t x, int16_t y, uint8_t c) {
  const read_page_as_write pages;
  // The seed colour (FFh outside the clip rectangle with clipping on).
  const auto s = static_cast<uint8_t>(gfx_get_pixel(x, y));
  if (c == s) return;
  const far_ptr stack = dos_alloc(FLOOD_STACK_BYTES, 0, 0);
  if (!stack) return;
  ds_wr32(static_cast<uint16_t>(rec() + FLOOD_STACK_BASE), stack);
  ds_wr32(static_cast<uint16_t>(rec() + FLOOD_STACK_TOP), stack);
  flood_push(x, y);

  const fill_area a{drv_rdi16(DRV_CLIP_X1), drv_rdi16(DRV_CLIP_X2), drv_rdi16(DRV_CLIP_Y1),
                    drv_rdi16(DRV_CLIP_Y2), drv_rd16(DRV_PAGE_WRITE), s, drv_entry(21)};
  const uint8_t c2 = drv_rd8(DRV_FILL_COL2);
  int16_t x0 = 0, row = 0;
  const int64_t w = int64_t{a.x2} - a.x1 + 1, h = int64_t{a.y2} - a.y1 + 1;
  const int64_t max_pops = FLOOD_POPS_PER_PIXEL * (w > 0 && h > 0 ? w * h : 0) + FLOOD_STACK_POINTS;
  for (int64_t pops = 0; pops < max_pops && flood_pop(x0, row); ++pops) {
    const int32_t yy = row;
    const bool up = yy - 1 >= a.y1, down = yy + 1 <= a.y2;
    const uint16_t ofs = drv_row(yy), ofs_up = up ? drv_row(yy - 1) : 0, ofs_down = down ? drv_row(yy + 1) : 0;
    // One push per run of seed pixels above and below: `in_*` is whether the
    // previous pixel of this scan had the seed colour there.
    bool in_up = false, in_down = false;
    auto look = [&](int32_t px) {
      if (up) {
        const bool hit = a.seed_at(px, yy - 1, ofs_up);
        if (hit && !in_up) flood_push(static_cast<int16_t>(px), static_cast<int16_t>(yy - 1));
        in_up = hit;
      }
      if (down) {
        const bool hit = a.seed_at(px, yy + 1, ofs_down);
        if (hit && !in_down) flood_push(static_cast<int16_t>(px), static_cast<int16_t>(yy + 1));
        in_down = hit;
      }
    };
    if (!a.seed_at(x0, yy, ofs)) continue;
    look(x0);
    // The right scan continues from x0: runs pushed there count for it.
    const bool start_up = in_up, start_down = in_down;
    int32_t left = x0;
    for (int32_t px = int32_t{x0} - 1; a.seed_at(px, yy, ofs); --px) {
      look(px);
      left = px;
    }
    in_up = start_up;
    in_down = start_down;
    int32_t right = x0;
    for (int32_t px = int32_t{x0} + 1; a.seed_at(px, yy, ofs); ++px) {
      right = px;
      // The pixel at the right clip edge is filled, its neighbours above
      // and below not examined.
      if (px == a.x2) break;
      look(px);
    }
    drv_call(10, a.page, ofs, static_cast<int16_t>(left), static_cast<int16_t>(right - left + 1),
             uint16_t{c}, uint16_t{c2}, static_cast<int16_t>(yy));
  }
  dos_free(stack);
}

namespace {

[[maybe_unused]] const bool gfx_flood_codeptrs = [] {
  codeptr_register_shared(F_gfx_flood, codeptr_thunk<gfx_flood>);
  codeptr_register_shared(F_flood_push, codeptr_thunk<flood_push>);
  return true;
}();

}  // namespace
