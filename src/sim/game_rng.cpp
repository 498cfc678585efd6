// The game random generator of the flight program.
#include "sim/game_rng.h"

#include "core/codeptr.h"
#include "core/mem.h"
#include "sim/fields.h"

using namespace fields;

namespace {


// The lock shares a byte with index j, so gr_draw may run only after this test: bit 7 would push
// the index far outside the 56 entries.
bool locked(uint16_t state) { return (ds_rd8(at(state, RNG_J)) & RNG_LOCK) != 0; }

// A locked draw leaves the state alone and calls its hook, when there is one.
void locked_draw(uint16_t state) {
  const far_ptr hook = make_far(ds_rd16(at(state, RNG_HOOK_SEG)), ds_rd16(at(state, RNG_HOOK_OFF)));
  if (hook != 0) codeptr_call(hook);
}

// Adds entry j into entry k, modulo 65536, and returns the sum. After seeding, the first draw adds
// entry 24 to entry 55; k then wraps to 0, j becomes 25, and the second adds entry 25 to entry 0.
uint16_t gr_draw(uint16_t state) {
  const uint8_t j = ds_rd8(at(state, RNG_J));
  ds_wr8(at(state, RNG_J), static_cast<uint8_t>(j + 1));
  const uint8_t k = ds_rd8(at(state, RNG_K));
  ds_wr8(at(state, RNG_K), static_cast<uint8_t>(k + 1));
  const uint16_t lag_k = at(state, RNG_LAG + 2u * k);
  const auto v = static_cast<uint16_t>(ds_rd16(lag_k) + ds_rd16(at(state, RNG_LAG + 2u * j)));
  ds_wr16(lag_k, v);
  // The two indexes stay 31 apart, so at most one of them wraps per draw.
  if (ds_rd8(at(state, RNG_K)) == RNG_LAGS)
    ds_wr8(at(state, RNG_K), 0);
  else if (ds_rd8(at(state, RNG_J)) == RNG_LAGS)
    ds_wr8(at(state, RNG_J), 0);
  return v;
}

}  // namespace

void kv_rng_seed(uint16_t state) {
  for (uint16_t i = 0; i < RNG_LAGS; ++i) ds_wr16(at(state, RNG_LAG + 2u * i), lin_rd16(LIN_RNG_SEEDS + 2u * i));
  ds_wr8(at(state, RNG_K), RNG_K_START);
  ds_wr8(at(state, RNG_J), RNG_J_START);
  ds_wr16(at(state, RNG_HOOK_OFF), 0);
  ds_wr16(at(state, RNG_HOOK_SEG), 0);
}

uint16_t kv_rng_next(uint16_t state) {
  if (locked(state)) {
    locked_draw(state);
    // An unlocked draw can also be FFFFh, so callers cannot detect the lock from the value.
    return 0xFFFF;
  }
  return gr_draw(state);
}

int16_t rng_mod(uint16_t state, int16_t n) {
  if (n < 2) return 0;
  // This value stands in for a locked draw, so the result is then fixed: n = 10 gives 7.
  uint16_t v = 0x7FFF;
  if (locked(state))
    locked_draw(state);
  else
    v = gr_draw(state) & 0x7FFF;
  return static_cast<int16_t>(v % static_cast<uint16_t>(n));
}

int16_t rng_chance(uint16_t state, int16_t percent) {
  int32_t t = 0x0FFF;
  if (locked(state))
    locked_draw(state);
  else
    t = gr_draw(state) & 0x0FFF;
  // 41 x percent in 16 bits, compared as a signed number.
  const auto chance = static_cast<int16_t>(static_cast<uint16_t>(41u * static_cast<uint16_t>(percent)));
  return chance > t ? 1 : 0;
}

void rand_table_init() {
  const uint16_t sp = dg_sp;
  // A temporary state keeps both game generators undisturbed, and the fixed seeds give the same
  // table each time.
  const uint16_t temp = stk_alloc(RNG_SIZE);
  kv_rng_seed(temp);
  for (int i = 0; i < RAND_TABLE_SKIP; ++i) kv_rng_next(temp);
  for (uint16_t i = 0; i < RAND_TABLE_WORDS; ++i) lin_wr16(LIN_RAND_TABLE + 2u * i, kv_rng_next(temp));
  dg_sp = sp;
}

uint8_t xor_bytes(uint16_t start, int16_t count) {
  uint8_t x = 0;
  for (int16_t i = 0; i < count; ++i) x = static_cast<uint8_t>(x ^ ds_rd8(at(start, static_cast<uint16_t>(i))));
  return x;
}

uint32_t rand_table_pair() {
  // Only the low byte indexes the table: a cursor of 250 reads words 7 and 20. As 13 is odd, the
  // steps reach all 256 words before repeating, after 128 calls.
  auto cursor = static_cast<uint16_t>(ds_rd16(KV_RAND_CURSOR) + 13);
  const uint16_t high = lin_rd16(LIN_RAND_TABLE + 2u * (cursor & 0xFFu));
  cursor = static_cast<uint16_t>(cursor + 13);
  const uint16_t low = lin_rd16(LIN_RAND_TABLE + 2u * (cursor & 0xFFu));
  ds_wr16(KV_RAND_CURSOR, cursor);
  return uint32_t{high} << 16 | low;
}
