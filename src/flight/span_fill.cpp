// The flight program's solid span filler (graphics-driver slot 27).
#include "flight/span_fill.h"

#include <algorithm>
#include <cstring>

#include "core/codeptr.h"
#include "core/prog.h"
#include "gfx/gfx_driver.h"
#include "gfx/vga_drv.h"

namespace {

constexpr int32_t PAGE_ROW_BYTES = 320;

uint16_t list_word(far_ptr list, uint32_t at) {
  return fp_rd16(far_seg(list), static_cast<uint16_t>(far_off(list) + at));
}

// Pixels lo..hi of the page at seg (page offsets, already inside
// 0..FFFFh): the video bytes (seg - A000h) x 64 + offset, kept inside the
// card's memory as every driver write is, each tagged with the view class.
void fill(uint16_t seg, int64_t lo, int64_t hi, uint8_t colour) {
  if (seg < VID_SEG_LO || seg > VID_SEG_HI) return;
  const int64_t base = (int64_t{seg} - VID_SEG_LO) * 64;
  const int64_t first = base + lo;
  const int64_t last = std::min<int64_t>(base + hi, int64_t{VGA_VRAM_BYTES} - 1);
  if (last < first) return;
  const auto n = static_cast<size_t>(last - first + 1);
  std::memset(vga_vram() + first, colour, n);
  if (enh_vtag) std::memset(enh_vtag + first, enh_vclass, n);
}

}  // namespace

void span_fill_solid(far_ptr list) {
  const int64_t first_row = static_cast<int16_t>(list_word(list, 0));
  auto count = static_cast<int16_t>(list_word(list, 2));
  const uint8_t colour = drv_rd8(DRV_FILL_COL);
  const uint16_t page = drv_rd16(DRV_PAGE_WRITE);
  uint32_t k = 0;
  do {
    const auto x1 = static_cast<int16_t>(list_word(list, 4 + 4 * k));
    const auto x2 = static_cast<int16_t>(list_word(list, 6 + 4 * k));
    const int64_t row = (first_row + k) * PAGE_ROW_BYTES;
    // Offsets before the page (negative rows or x) are not drawn either.
    const int64_t lo = std::max<int64_t>(row + x1, 0);
    const int64_t hi = std::min<int64_t>(row + x2, SPAN_FILL_PAGE_LAST);
    if (x2 >= x1 && lo <= hi) fill(page, lo, hi, colour);
    ++k;
    --count;
  } while (count > 0);
}

namespace {

[[maybe_unused]] const bool span_fill_codeptrs = [] {
  codeptr_register(PROG_KV, SPAN_FILL_SOLID_ADDR, codeptr_thunk<span_fill_solid>);
  return true;
}();

}  // namespace
