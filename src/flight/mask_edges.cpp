// The window mask's span-list arithmetic: the intersection of two span
// lists row by row into a fixed buffer, the drawing of a list's rows that
// lie in the open bands, and the quick box test of a window polygon.
#include <algorithm>

#include "core/codeptr.h"
#include "flight/window_mask.h"

namespace {

// Clips span lists against each other and against the open bands, and tests boxes against window
// polygons. A list is a header of first row and row count, followed by a left and right column for
// each row, both inclusive. Masked span drawing first tries span_in_rows, which draws the parts in
// open bands, and only if no band holds the whole list does it intersect the list with each
// window. The helpers here add to the offset alone, so a list must not cross the end of its
// segment.
uint16_t me_word(far_ptr list, uint32_t at) {
  return fp_rd16(far_seg(list), static_cast<uint16_t>(far_off(list) + at));
}
void me_put(far_ptr list, uint32_t at, uint16_t v) {
  fp_wr16(far_seg(list), static_cast<uint16_t>(far_off(list) + at), v);
}
far_ptr me_at(far_ptr list, int32_t bytes) { return far_add(list, static_cast<uint32_t>(bytes)); }

}  // namespace

// Returns out, or 0 with out untouched when the lists share no pixel. The room in out is not
// checked, and a later call with the same buffer overwrites the result, so draw it first.
far_ptr span_intersect(far_ptr a, far_ptr b, far_ptr out) {
  // Rows and counts are taken as bytes (screen rows 0-199).
  const int32_t fa = me_word(a, SPAN_LIST_FIRST) & 0xFF, na = me_word(a, SPAN_LIST_COUNT) & 0xFF;
  const int32_t fb = me_word(b, SPAN_LIST_FIRST) & 0xFF, nb = me_word(b, SPAN_LIST_COUNT) & 0xFF;
  // Rows 10-19 against rows 15-30 give 15 to 19. A list with no rows ends before it starts, so the
  // loop never runs.
  const int32_t lo = std::max(fa, fb), hi = std::min(fa + na - 1, fb + nb - 1);
  int32_t first = -1, last = -1;
  for (int32_t row = lo; row <= hi; ++row) {
    const auto ia = static_cast<uint32_t>(SPAN_LIST_ROWS + 4 * (row - fa));
    const auto ib = static_cast<uint32_t>(SPAN_LIST_ROWS + 4 * (row - fb));
    // An empty row is stored as 1, 0 and stays empty here, since the left column is at least 1 and
    // the right one is 0.
    const uint16_t x1 = std::max(me_word(a, ia), me_word(b, ib));
    const uint16_t x2 = std::min(me_word(a, ia + 2), me_word(b, ib + 2));
    const bool empty = x1 > x2;
    // Leading empty rows are dropped, so the output starts at the first row with a pixel; later
    // gaps must be stored to keep rows consecutive.
    if (first < 0) {
      if (empty) continue;
      first = row;
    }
    const auto io = static_cast<uint32_t>(SPAN_LIST_ROWS + 4 * (row - first));
    me_put(out, io, empty ? 1 : x1);
    me_put(out, io + 2, empty ? 0 : x2);
    if (!empty) last = row;
  }
  if (first < 0) return 0;
  me_put(out, SPAN_LIST_FIRST, static_cast<uint16_t>(first));
  // Trailing empty rows were written but are not counted: with pixels in rows 16 and 18 of 15-19,
  // the header says first 16, count 3.
  me_put(out, SPAN_LIST_COUNT, static_cast<uint16_t>(last - first + 1));
  return out;
}

far_ptr span_intersect_w(far_ptr a, far_ptr b, far_ptr out) { return span_intersect(a, b, out); }

// Returns 1 only when a single band holds the whole list. On 0 some rows may already have been
// drawn. The list is patched during the call, so it must be writable.
int16_t span_in_rows(far_ptr list) {
  const int32_t lf = static_cast<int16_t>(me_word(list, SPAN_LIST_FIRST));
  const int32_t ll = lf + static_cast<int16_t>(me_word(list, SPAN_LIST_COUNT)) - 1;
  const far_ptr bands = ds_rd32(KV_MASK_BANDS);
  const auto n = static_cast<int16_t>(ds_rd16(KV_MASK_BAND_N));
  const far_ptr saved = ds_rd32(KV_MASK_SAVED_27);
  for (int16_t i = 0; i < n; ++i) {
    const int32_t bf = static_cast<int16_t>(far_rd16(far_add(bands, 4u * static_cast<uint32_t>(i))));
    const int32_t bl = static_cast<int16_t>(far_rd16(far_add(bands, 4u * static_cast<uint32_t>(i) + 2)));
    const int32_t first = std::max(lf, bf), last = std::min(ll, bl);
    if (first > last) continue;
    // A temporary header over the 4 bytes in front of the first row's span.
    const far_ptr head = me_at(list, 4 * (first - lf));
    // For a list from row 50 and a band from row 60, these bytes are row 59's span; when the band
    // starts at or above the list, they are its own header.
    const uint32_t keep = far_rd32(head);
    far_wr16(head, static_cast<uint16_t>(first));
    me_put(head, 2, static_cast<uint16_t>(last - first + 1));
    if (saved != 0) codeptr_call(saved, head);
    // Put back before the next band or a window intersection reads the list again.
    far_wr32(head, keep);
    if (bf <= lf && ll <= bl) return 1;
  }
  return 0;
}

// A box test only: 1 means the rectangles touch, edges included, though the polygon itself may
// still miss the box.
int16_t poly_hits(int16_t i, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  const far_ptr bounds = far_add(ds_rd32(KV_MASK_BOUNDS), 4u * static_cast<uint16_t>(i));
  const auto lo = static_cast<int16_t>(far_rd16(bounds));
  const auto hi = static_cast<int16_t>(me_word(bounds, 2));
  if (hi < x1 || x2 < lo) return 0;
  const far_ptr list = far_rd32(far_add(ds_rd32(KV_MASK_WINDOWS), 4u * static_cast<uint16_t>(i)));
  const int32_t first = static_cast<int16_t>(me_word(list, SPAN_LIST_FIRST));
  const int32_t last = first + static_cast<int16_t>(me_word(list, SPAN_LIST_COUNT)) - 1;
  return y2 >= first && last >= y1 ? 1 : 0;
}
