// The TTM random generator and the shift registers' tap tables.
#include "gfx/ttm_rand.h"

#include "core/layout.h"
#include "core/mem.h"
#include "dos/rtl_time.h"

namespace {

// Advances an additive generator whose state, a word table and two indices, lives in the data
// segment, so each draw changes what later draws return.
uint16_t tr_advance(uint16_t i) { return i >= RND_TAB_WORDS - 1 ? 0 : static_cast<uint16_t>(i + 1); }

uint16_t tab_word(uint16_t i) { return static_cast<uint16_t>(layout_var(G_rnd_tab) + 2 * i); }

}  // namespace

uint16_t ttm_rand() {
  const uint16_t jv = layout_var(G_rnd_j), kv = layout_var(G_rnd_k);
  const uint16_t j = ds_rd16(jv), k = ds_rd16(kv);
  // The sum wraps at 16 bits and replaces the word at k, so both words must be read first.
  const auto v = static_cast<uint16_t>(ds_rd16(tab_word(k)) + ds_rd16(tab_word(j)));
  ds_wr16(tab_word(k), v);
  ds_wr16(kv, tr_advance(k));
  ds_wr16(jv, tr_advance(j));
  return v;
}

void ttm_rand_skip(int16_t n) {
  for (int16_t i = 0; i < n; ++i) ttm_rand();
}

// The signed cast makes a count with bit 15 set negative, and then no steps are taken.
void rnd_randomize() { ttm_rand_skip(static_cast<int16_t>(rtl_time(0))); }

uint32_t lfsr_tap32(int i) { return ds_rd32(static_cast<uint16_t>(layout_var(G_lfsr_taps32) + LFSR_TAP_BYTES * i)); }

uint16_t lfsr_tap16(int i) { return ds_rd16(static_cast<uint16_t>(layout_var(G_lfsr_taps16) + LFSR_TAP_BYTES * i)); }
