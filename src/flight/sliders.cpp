// The sliders' records, their rounding map and their start-up.
#include "flight/sliders.h"

#include <algorithm>

#include "core/codeptr.h"
#include "core/mem.h"
#include "core/wrap.h"
#include "dos/error_exits.h"
#include "dos/kv_memory.h"
#include "dos/res_bitmap.h"
#include "gfx/gfx_driver.h"
#include "gfx/vga_drv.h"
#include "world/fixed_math.h"

namespace {

// Converts between knob positions and slider values through the records, and prepares the bitmap
// set and buffers that knob drawing needs. sliders_load has to run before a knob is drawn. After
// that slider_set moves only the target, and slider_settled tells whether the drawn position has
// caught up with it. Values are not stored: each query maps a position through the record's
// current bounds.
int16_t slid_field(int16_t i, uint16_t f) { return static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(slider_rec(i) + f))); }
void slid_set_field(int16_t i, uint16_t f, int16_t v) {
  ds_wr16(static_cast<uint16_t>(slider_rec(i) + f), static_cast<uint16_t>(v));
}

int16_t position_value(int16_t i, uint16_t position) {
  return slider_map(slid_field(i, position), 0, slid_field(i, SLIDER_RANGE), slid_field(i, SLIDER_LO), slid_field(i, SLIDER_HI));
}

}  // namespace

int16_t slider_map(int16_t v, int16_t a0, int16_t a1, int16_t b0, int16_t b1) {
  const int16_t da = sub16(a1, a0);
  const int16_t db = sub16(b1, b0);
  // The magnitude of -32768 does not fit 16 bits, so 32767 stands in. When da is 0, g is 0 and the
  // test below fails, which keeps the division from a zero divisor.
  const int16_t g = da == -32768 ? int16_t{32767} : static_cast<int16_t>(da < 0 ? -da : da);
  if (db != -32768 && (db < 0 ? -db : db) < g) {
    // Rounded away from b0: the numerator is pushed by |da| - 1 in db's
    // direction before the truncating division.
    const int32_t p = imul16x16(sub16(v, a0), db);
    // Mapping 0..100 to 80..20, v = 1 gives p = -60 and n = -159, which divides to -1 and yields
    // 79; v = 0 gives n = -99, which truncates to 0 and yields 80.
    const int32_t n = db >= 0 ? p + (g - 1) : p + (1 - g);
    return add16(b0, ldiv_sat(n, da));
  }
  return lerp_map(v, a0, a1, b0, b1);
}

int16_t slider_value(int16_t i) { return position_value(i, SLIDER_TARGET); }

int16_t slider_drawn_value(int16_t i) { return position_value(i, SLIDER_DRAWN); }

int16_t slider_set(int16_t i, int16_t value) {
  const int16_t target = slider_map(value, slid_field(i, SLIDER_LO), slid_field(i, SLIDER_HI), 0, slid_field(i, SLIDER_RANGE));
  // Nearby values can share a position; such a change writes nothing and reports 0.
  if (target == slid_field(i, SLIDER_TARGET)) return 0;
  slid_set_field(i, SLIDER_TARGET, target);
  return 1;
}

int16_t slider_settled(int16_t i) { return slid_field(i, SLIDER_DRAWN) == slid_field(i, SLIDER_TARGET) ? 1 : 0; }

// The target position stays as it is, so new bounds change the value it stands for.
void slider_range(int16_t i, int16_t lo, int16_t hi) {
  slid_set_field(i, SLIDER_LO, lo);
  slid_set_field(i, SLIDER_HI, hi);
}

int16_t slider_lo(int16_t i) { return slid_field(i, SLIDER_LO); }

int16_t slider_hi(int16_t i) { return slid_field(i, SLIDER_HI); }

void slider_alloc(int16_t i) {
  // The knob frame is the record's choice, not always frame 0: the buffer
  // takes the largest frame of the set.
  const uint16_t set = ds_rd16(KV_SLIDER_BITMAP_SET);
  uint16_t bytes = 0;
  for (uint16_t k = 0;; ++k) {
    const uint16_t frame = ds_rd16(static_cast<uint16_t>(set + 2 * k));
    // The index limit keeps 2 * k within 16 bits, so a list without a null entry is walked through
    // the segment at most once.
    if (frame == 0 || k == 0x7FFF) break;
    const auto w = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(frame + BMF_W)));
    const auto h = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(frame + BMF_H)));
    if (w > 0 && h > 0) bytes = std::max(bytes, gfx_rect_size(w, h));
  }
  const far_ptr buf = mem_far_new(bytes, 0);
  if (buf == 0) assert_fail0(codeptr_far(SLIDERS_MODULE), SLIDERS_LINE_ALLOC);
  ds_wr32(static_cast<uint16_t>(slider_rec(i) + SLIDER_BUF), buf);
}

void sliders_load(uint16_t name) {
  const uint16_t set = bmp_load_planes(name);
  // Stored before the loop because slider_alloc reads the set from here.
  ds_wr16(KV_SLIDER_BITMAP_SET, set);
  if (set == 0) assert_fail0(codeptr_far(SLIDERS_MODULE), SLIDERS_LINE_LOAD);
  for (int16_t i = 0; i < SLIDER_COUNT; ++i) slider_alloc(i);
  slider_range(0, SLIDER0_LO, SLIDER0_HI);
}
