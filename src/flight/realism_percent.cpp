// The realism percent (realism_percent.h).
#include "flight/realism_percent.h"

#include "core/mem.h"
#include "core/wrap.h"

namespace {

int8_t option(uint16_t block, uint16_t i) { return s8(ds_rd8(u16(block + i))); }
int16_t rp_weight(uint16_t i) { return option(KV_REALISM_WEIGHTS, i); }

}  // namespace

// With weights summing to 100 and 50 of them earned, the result is 20 + 80 * 50 / 100 = 60 with
// the range option on, and 10 with it off. The products are 16-bit, which limits how large the
// weights may be.
int16_t realism_pct(uint16_t block) {
  int16_t s = 0, t = 0;
  for (uint16_t i = 0; i < REALISM_OPTIONS; ++i) {
    const int8_t v = option(block, i);
    if (i == REALISM_GRADED1 || i == REALISM_GRADED2)
      s = add16(s, sar16(mul16(v, rp_weight(i)), 1));
    else if (v != 0)
      s = add16(s, rp_weight(i));
    t = add16(t, rp_weight(i));
  }
  if (ds_rd8(KV_REALISM_MISSION_KIND) == 0) s = add16(s, rp_weight(REALISM_FUEL));
  // A weight table summing to 0 would divide by zero: the guarded division
  // yields 0, so the percent is the range's floor.
  if (option(block, REALISM_RANGE) != 0) return add16(REALISM_FLOOR, idiv16(mul16(REALISM_SPAN_ON, s), t));
  return idiv16(mul16(REALISM_SPAN_OFF, s), t);
}

int16_t kv_realism_percent() {
  if (ds_rd32(KV_REALISM_GRACE) != 0) return realism_pct(KV_REALISM_BLOCK);
  StackMark mark;
  const uint16_t counted = stk_alloc(REALISM_OPTIONS);
  for (uint16_t i = 0; i < REALISM_OPTIONS; ++i) {
    const int8_t a = option(KV_REALISM_BLOCK, i), b = option(KV_REALISM_CREDITED, i);
    // An option raised from 0 to 1 after the grace period still counts as 0, while lowering one
    // takes effect at once.
    ds_wr8(u16(counted + i), u8(static_cast<uint32_t>(a < b ? a : b)));
  }
  return realism_pct(counted);
}
