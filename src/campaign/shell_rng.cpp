// The mission shell's random generator: an additive
// lagged generator over 56 words with a draw counter that wraps at 1024.
#include "campaign/shell_rng.h"

#include "core/mem.h"
#include "dos/rtl_time.h"

// Draws 16-bit words by adding two entries of a 56-word table, and shapes them into bounded,
// ranged and weighted results. The table, its two indices and the counter are shared state that
// every draw advances, so adding or dropping a draw shifts the later results. Seeding comes first:
// it reloads the table, then steps the generator to its start.
rng_trace_fn sd_rng_trace = nullptr;

namespace {

inline constexpr uint8_t RNG_LAST = LM_RNG_WORDS - 1;
inline constexpr uint8_t RNG_K_START = 55, RNG_J_START = 24;
inline constexpr uint16_t RNG_COUNTER_LAST = 1023;
inline constexpr uint16_t RNG_SEED_MASK = 0x3FF;
inline constexpr uint16_t RNG_DRAW_MASK = 0x0FFF;  // bounded draws take the low 12 bits
inline constexpr int16_t RNG_PERCENT = 100;

uint16_t lag_at(uint8_t i) { return static_cast<uint16_t>(LM_RNG_LAG + 2 * i); }

void trace(int32_t bound, int32_t result) {
  if (sd_rng_trace) sd_rng_trace(bound, result);
}

// Two draws as a 28-bit value: the first's low 12 bits over the second.
int32_t draw28() {
  // Two statements fix the order: the high part comes from the earlier draw.
  const uint32_t hi = lm_rng_next() & RNG_DRAW_MASK;
  const uint32_t lo = lm_rng_next();
  return static_cast<int32_t>(hi << 16 | lo);
}

}  // namespace

uint16_t lm_rng_next() {
  const uint8_t k = ds_rd8(LM_RNG_K), j = ds_rd8(LM_RNG_J);
  // The sum keeps its low 16 bits and overwrites entry k, feeding later draws.
  const auto v = static_cast<uint16_t>(ds_rd16(lag_at(k)) + ds_rd16(lag_at(j)));
  ds_wr16(lag_at(k), v);
  ds_wr8(LM_RNG_K, k == RNG_LAST ? 0 : static_cast<uint8_t>(k + 1));
  ds_wr8(LM_RNG_J, j == RNG_LAST ? 0 : static_cast<uint8_t>(j + 1));
  const uint16_t c = ds_rd16(LM_RNG_COUNTER);
  ds_wr16(LM_RNG_COUNTER, c == RNG_COUNTER_LAST ? 0 : static_cast<uint16_t>(c + 1));
  return v;
}

void lm_rng_seed(uint16_t seed) {
  for (uint8_t i = 0; i < LM_RNG_WORDS; ++i) ds_wr16(lag_at(i), lin_rd16(LM_RNG_SEED_TABLE + 2u * i));
  ds_wr8(LM_RNG_K, RNG_K_START);
  ds_wr8(LM_RNG_J, RNG_J_START);
  ds_wr16(LM_RNG_COUNTER, 0);
  // These discarded draws also advance the counter, which ends at the masked seed: 1030 leaves 6.
  for (uint16_t n = seed & RNG_SEED_MASK; n > 0; --n) lm_rng_next();
}

void rng_seed_time() { lm_rng_seed(static_cast<uint16_t>(rtl_time(0))); }

uint16_t rng_count() { return ds_rd16(LM_RNG_COUNTER); }

int16_t rng_below(int16_t n) {
  // Returns without drawing, so the sequence stays where it was.
  if (n < 2) return 0;
  const auto r = static_cast<int16_t>((lm_rng_next() & RNG_DRAW_MASK) % n);
  trace(n, r);
  return r;
}

int16_t rng_range(int16_t lo, int16_t hi) {
  const auto c = static_cast<uint16_t>(hi - lo + 1);
  if (c < 2) return lo;
  const auto r = static_cast<uint16_t>((lm_rng_next() & RNG_DRAW_MASK) % c);
  trace(c, r);
  return static_cast<int16_t>(static_cast<uint16_t>(lo) + r);
}

int32_t rng_below_long(int32_t n) {
  if (n == 0) return 0;
  const int32_t r = draw28() % n;  // w >= 0 and below 2^28: no overflow for any n
  trace(-1, r);
  return r;
}

int32_t rng_range_long(int32_t lo, int32_t hi) {
  // Unsigned arithmetic avoids signed overflow; c is 0 when hi is lo - 1 or the span covers all
  // 32-bit values.
  const auto c = static_cast<int32_t>(static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo) + 1u);
  if (c == 0) return lo;
  const int32_t r = draw28() % c;
  trace(-1, r);
  return static_cast<int32_t>(static_cast<uint32_t>(lo) + static_cast<uint32_t>(r));
}

// Weights are percentages, and the last is not read because its index takes the remainder. With
// 30, 50, 20, a draw of 30 gives 0, 31 gives 1 and 81 gives 2. The draw is used up even when count
// is below 2.
int16_t rng_pick_weighted(uint16_t weights, int16_t count) {
  const auto r0 = static_cast<int16_t>((lm_rng_next() & RNG_DRAW_MASK) % RNG_PERCENT);
  trace(RNG_PERCENT, r0);
  const int16_t r = r0 == 0 ? int16_t{1} : r0;
  if (count < 2) return 0;
  int16_t cum = 0;
  for (int16_t i = 0; i < count - 1; ++i) {
    const int16_t prev = cum;
    cum = static_cast<int16_t>(cum + static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(weights + 2 * i))));
    if (prev <= r && r <= cum) return i;
  }
  return static_cast<int16_t>(count - 1);
}
