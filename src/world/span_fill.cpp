// The sky fill's DDA record, word columns, span-list edges and span output.
#include "world/span_fill.h"

#include "gfx/gfx_driver.h"

namespace {

int32_t acc_of(uint16_t rec) { return static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(rec + DDA_ACC))); }
int32_t step_of(uint16_t rec) { return static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(rec + DDA_STEP))); }

int16_t list_count(far_ptr list) { return static_cast<int16_t>(far_rd16(list + SPAN_COUNT)); }
// The address of one x of pair i. The offset wraps at 16 bits and the segment stays the same, so a
// list has to fit within one segment.
far_ptr pair_at(far_ptr list, int32_t i, uint16_t side) {
  return make_far(far_seg(list), static_cast<uint16_t>(far_off(list) + SPAN_PAIRS + SPAN_PAIR_BYTES * i + side));
}
constexpr uint16_t LEFT = 0, RIGHT = 2;

// Rewrites one side of every pair through f, which gets the old x, the argument v and the address
// of the pair's other x. The row count must already be in the list.
void each_x(far_ptr list, uint16_t side, int16_t (*f)(int16_t old, int16_t v, far_ptr other), int16_t v) {
  const int16_t n = list_count(list);
  for (int32_t i = 0; i < n; ++i) {
    const far_ptr at = pair_at(list, i, side);
    // The sides are the byte offsets 0 and 2, so the exclusive or turns one into the other.
    const far_ptr other = pair_at(list, i, static_cast<uint16_t>(side ^ 2));
    far_wr16(at, static_cast<uint16_t>(f(static_cast<int16_t>(far_rd16(at)), v, other)));
  }
}
int16_t set_v(int16_t, int16_t v, far_ptr) { return v; }
int16_t add_v(int16_t old, int16_t v, far_ptr) { return static_cast<int16_t>(old + v); }
int16_t copy_other(int16_t, int16_t, far_ptr other) { return static_cast<int16_t>(far_rd16(other)); }

void dda_side(far_ptr list, uint16_t side, uint16_t rec) {
  const int16_t n = list_count(list);
  for (int32_t i = 0; i < n; ++i) far_wr16(pair_at(list, i, side), static_cast<uint16_t>(dda_step(rec)));
}

}  // namespace

// From 0 to 319 over 100 steps, the step is 209059 (about 3.19) and the fraction 12451, so the
// values begin 0, 3, 6.
void dda_setup(uint16_t rec, int16_t a, int16_t b, int16_t n) {
  const uint32_t a16 = static_cast<uint32_t>(static_cast<uint16_t>(a)) << 16;
  int32_t step = 0;
  uint16_t frac = 0;
  if (n > 0) {
    const auto span = static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(b)) << 16) - a16);
    step = span / n;
    const uint32_t mag = step < 0 ? 0u - static_cast<uint32_t>(step) : static_cast<uint32_t>(step);
    // For a shallow edge the half makes the values round to the nearest: 0 to 10 over 40 steps has
    // a step of a quarter and gives 0, 0, 1, 1, 1, 1, 2. For a steeper falling edge, the fraction
    // of the step cancels out in the first step, which lands on a whole number.
    frac = mag < 0x8000u ? 0x8000 : static_cast<uint16_t>(mag);
  }
  ds_wr32(static_cast<uint16_t>(rec + DDA_ACC), a16 | frac);
  ds_wr32(static_cast<uint16_t>(rec + DDA_STEP), static_cast<uint32_t>(step));
}

// The value is taken before the step is added, so the first call after dda_setup returns a itself.
int16_t dda_step(uint16_t rec) {
  const uint32_t acc = static_cast<uint32_t>(acc_of(rec));
  ds_wr32(static_cast<uint16_t>(rec + DDA_ACC), acc + static_cast<uint32_t>(step_of(rec)));
  return static_cast<int16_t>(acc >> 16);
}

// The record lives on the emulated stack only for this call; n <= 0 writes nothing.
void dda_fill_edge(far_ptr out, int16_t a, int16_t b, int16_t n) {
  const uint16_t saved = dg_sp;
  const uint16_t rec = stk_alloc(DDA_BYTES);
  dda_setup(rec, a, b, n);
  for (int32_t i = 0; i < n; ++i)
    fp_wr16(far_seg(out), static_cast<uint16_t>(far_off(out) + 2 * i), static_cast<uint16_t>(dda_step(rec)));
  dg_sp = saved;
}

void dda_const_edge(far_ptr out, int16_t v, int16_t n) {
  for (int32_t i = 0; i < n; ++i)
    fp_wr16(far_seg(out), static_cast<uint16_t>(far_off(out) + 2 * i), static_cast<uint16_t>(v));
}

void span_left_const(far_ptr list, int16_t v) { each_x(list, LEFT, set_v, v); }
void span_right_const(far_ptr list, int16_t v) { each_x(list, RIGHT, set_v, v); }
void span_left_step(far_ptr list, int16_t v) { each_x(list, LEFT, add_v, v); }
void span_right_step(far_ptr list, int16_t v) { each_x(list, RIGHT, add_v, v); }
void span_left_edge(far_ptr list) { each_x(list, LEFT, copy_other, 0); }
void span_right_edge(far_ptr list) { each_x(list, RIGHT, copy_other, 0); }
void span_left_dda(far_ptr list, uint16_t rec) { dda_side(list, LEFT, rec); }
void span_right_dda(far_ptr list, uint16_t rec) { dda_side(list, RIGHT, rec); }

void span_colour(uint8_t c) {
  drv_wr8(DRV_FILL_ON, 1);
  drv_wr8(DRV_FILL_COL, c);
  drv_wr8(DRV_DRAW_COL, c);
}

// Only rows are clipped here; the x values pass through unchanged, so the caller supplies columns
// that already fit the window.
void span_fill(int16_t first, uint16_t seg, uint16_t left, uint16_t right, int16_t n, far_ptr out) {
  const int32_t y1 = drv_rdi16(DRV_CLIP_Y1), y2 = drv_rdi16(DRV_CLIP_Y2);
  // Held in 32 bits so that first + n - 1 cannot overflow.
  int32_t from = first, to = int32_t{first} + n - 1;  // inclusive rows
  if (from < y1) from = y1;
  if (to > y2) to = y2;
  if (n <= 0 || from > to) return;
  far_wr16(out + SPAN_FIRST, static_cast<uint16_t>(from));
  far_wr16(out + SPAN_COUNT, static_cast<uint16_t>(to - from + 1));
  for (int32_t y = from; y <= to; ++y) {
    // Words are indexed from first, pairs from the first visible row. With first = 10, n = 5 and a
    // window starting at row 12, pair 0 takes word 2 of each column (k = 4).
    const auto k = static_cast<uint16_t>(2 * (y - first));
    far_wr16(pair_at(out, y - from, LEFT), fp_rd16(seg, static_cast<uint16_t>(left + k)));
    far_wr16(pair_at(out, y - from, RIGHT), fp_rd16(seg, static_cast<uint16_t>(right + k)));
  }
  gfx_poly_spans(out);
}

// Only columns are clipped here, so the rows must already lie in the window. For a list starting
// at row 20 whose pairs 2 and 3 alone are visible, the result starts at row 22 with a count of 2.
// The caller's list is overwritten.
void span_flush(far_ptr list, uint8_t colour) {
  const int16_t x1 = drv_rdi16(DRV_CLIP_X1), x2 = drv_rdi16(DRV_CLIP_X2);
  const int16_t n = list_count(list);
  int32_t kept = 0, first_visible = -1;
  for (int32_t i = 0; i < n; ++i) {
    auto l = static_cast<int16_t>(far_rd16(pair_at(list, i, LEFT)));
    auto r = static_cast<int16_t>(far_rd16(pair_at(list, i, RIGHT)));
    if (l < x1) l = x1;
    if (r > x2) r = x2;
    if (l > r) {
      // A list holds one first row and then consecutive rows, so it cannot express a gap; the run
      // ends here.
      if (first_visible >= 0) break;
      continue;
    }
    if (first_visible < 0) first_visible = i;
    // kept never exceeds i, so compacting does not overwrite a pair that is still to be read.
    far_wr16(pair_at(list, kept, LEFT), static_cast<uint16_t>(l));
    far_wr16(pair_at(list, kept, RIGHT), static_cast<uint16_t>(r));
    ++kept;
  }
  if (kept == 0) return;
  far_wr16(list + SPAN_FIRST, static_cast<uint16_t>(static_cast<int16_t>(far_rd16(list + SPAN_FIRST)) + first_visible));
  far_wr16(list + SPAN_COUNT, static_cast<uint16_t>(kept));
  span_colour(colour);
  gfx_poly_spans(list);
}
