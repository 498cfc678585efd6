// Incremental linear-interpolation tables.
#include "world/lerp.h"

namespace {

// Near offsets wrap at 64K, as 16-bit pointer arithmetic does.
uint16_t lerp_at(uint16_t base, uint16_t off) { return static_cast<uint16_t>(base + off); }
int16_t lerp_rd(uint16_t p) { return static_cast<int16_t>(ds_rd16(p)); }

// Copies n bytes between the data segment and a far place.
void to_near(uint16_t dst, far_ptr src, uint16_t n) {
  for (uint16_t i = 0; i < n; ++i) ds_wr8(lerp_at(dst, i), far_rd8(make_far(far_seg(src), lerp_at(far_off(src), i))));
}
void to_far(far_ptr dst, uint16_t src, uint16_t n) {
  // The segment stays fixed and the offset alone advances, wrapping within it.
  for (uint16_t i = 0; i < n; ++i) far_wr8(make_far(far_seg(dst), lerp_at(far_off(dst), i)), ds_rd8(lerp_at(src, i)));
}

}  // namespace

int16_t lerp_step_init(uint16_t acc, int16_t span) {
  const uint16_t step = lerp_at(acc, LERP_STEP - LERP_ACC);
  // An empty range gets a zero step, so the table stays at its low y and no division by zero
  // occurs.
  if (span <= 0) {
    ds_wr32(step, 0);
    ds_wr16(acc, 0);
    return 0;
  }
  const auto v = static_cast<int32_t>(ds_rd32(step)) / span;
  ds_wr32(step, static_cast<uint32_t>(v));
  const uint32_t mag = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  // The fraction word starts at one half for steps below 0.5, which rounds the high word to
  // nearest; a steeper step supplies the low word of its own magnitude. A step of 2.25 (24000h)
  // gives 4000h.
  ds_wr16(acc, mag < LERP_HALF ? LERP_HALF : static_cast<uint16_t>(mag));
  return 1;
}

int16_t lerp_setup(uint16_t rec, int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  // The ends are sorted by x so that the span is not negative and lerp_eval can clamp; with equal
  // x the first point supplies y.
  const bool first_low = x0 <= x1;
  const int16_t xl = first_low ? x0 : x1, yl = first_low ? y0 : y1;
  const int16_t xh = first_low ? x1 : x0, yh = first_low ? y1 : y0;
  ds_wr16(lerp_at(rec, LERP_X_LOW), static_cast<uint16_t>(xl));
  ds_wr16(lerp_at(rec, LERP_X_HIGH), static_cast<uint16_t>(xh));
  ds_wr16(lerp_at(rec, LERP_X), static_cast<uint16_t>(xl));
  ds_wr32(lerp_at(rec, LERP_ACC), static_cast<uint32_t>(static_cast<uint16_t>(yl)) << 16);
  // The 32-bit difference shifted as the DOS long arithmetic did.
  ds_wr32(lerp_at(rec, LERP_STEP), static_cast<uint32_t>(int32_t{yh} - yl) << 16);
  // The accumulator and the undivided difference must be stored before this call, which divides
  // the latter in place and fills in the fraction that the accumulator write cleared.
  lerp_step_init(lerp_at(rec, LERP_ACC), static_cast<int16_t>(xh - xl));
  return lerp_eval(rec, x0);
}

// Moves the table's current x as well as returning y. From (0, 0) to (4, 10) the step is 2.5 and
// the start 0.5, so x = 2 gives 5.5 and returns 5. Going back to a smaller x works too, since the
// unit count wraps as a negative number.
int16_t lerp_eval(uint16_t rec, int16_t x) {
  const int16_t lo = lerp_rd(lerp_at(rec, LERP_X_LOW)), hi = lerp_rd(lerp_at(rec, LERP_X_HIGH));
  if (x > hi) x = hi;
  if (x < lo) x = lo;
  const int16_t cur = lerp_rd(lerp_at(rec, LERP_X));
  // Stepping unit by unit adds the step (x - cur) times, wrapping at 32 bits.
  const uint32_t units = static_cast<uint32_t>(int32_t{x} - cur);
  ds_wr32(lerp_at(rec, LERP_ACC), ds_rd32(lerp_at(rec, LERP_ACC)) + units * ds_rd32(lerp_at(rec, LERP_STEP)));
  ds_wr16(lerp_at(rec, LERP_X), static_cast<uint16_t>(x));
  return lerp_rd(lerp_at(rec, LERP_ACC + 2));
}

int16_t lerp_setup_copy(far_ptr rec, int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  const uint16_t saved = dg_sp;
  const uint16_t copy = stk_alloc(LERP_SIZE);
  to_near(copy, rec, LERP_SIZE);
  const int16_t y = lerp_setup(copy, x0, y0, x1, y1);
  // Written back before the stack space is released, because the caller's table must receive the
  // new state.
  to_far(rec, copy, LERP_SIZE);
  dg_sp = saved;
  return y;
}

int16_t lerp_eval_copy(far_ptr rec, int16_t x) {
  const uint16_t saved = dg_sp;
  const uint16_t copy = stk_alloc(LERP_SIZE);
  to_near(copy, rec, LERP_SIZE);
  const int16_t y = lerp_eval(copy, x);
  // The evaluation changes the current x and accumulator, so the far table needs them back for the
  // next call.
  to_far(rec, copy, LERP_SIZE);
  dg_sp = saved;
  return y;
}
