// The game random generator: its sequence against a model written from the
// definition, locking, the three draws, the random table and the position
// hash.
#include <gtest/gtest.h>

#include <vector>

#include "core/codeptr.h"
#include "core/mem.h"
#include "kit/kit_brains.h"
#include "kit/kit_synth.h"
#include "sim/game_rng.h"

namespace test_sim_game_rng {

namespace {

constexpr uint16_t STATE = KV_RNG_SIM;

// The 118 bytes are the whole generator record: 56 words, the index bytes k at 70h and j at 71h,
// and the 4-byte hook pointer at 72h. Comparing two copies therefore also catches a moved index or
// a changed hook.
std::vector<uint8_t> state_bytes(uint16_t s) {
  std::vector<uint8_t> b(118);
  for (uint16_t i = 0; i < 118; ++i) b[i] = ds_rd8(static_cast<uint16_t>(s + i));
  return b;
}

int g_hook_calls = 0;
// The 0 returned here does not become the draw: a locked draw with this hook set still gives
// FFFFh.
uint32_t hook_fn(const uint16_t*, unsigned) {
  ++g_hook_calls;
  return 0;
}

// The model starts from the same seeds as STATE, so each unlocked draw from STATE needs one
// model.next() to keep the two in step.
struct GameRng : ::testing::Test {
  kit::SynthFlight f;
  kit::RngModel model{kit::rng_seeds()};
  GameRng() {
    kit::plant_rng_seeds();
    kv_rng_seed(STATE);
    g_hook_calls = 0;
  }
  // Bit 7 of the j byte is the lock. The low seven bits are kept, so the sequence resumes at the
  // same index after unlocking.
  void lock(bool on) {
    const uint8_t j = ds_rd8(STATE + 0x71);
    ds_wr8(STATE + 0x71, on ? j | 0x80 : j & 0x7F);
  }
  void hook() {
    const far_ptr p = f.register_routine(0x0E90'0000, hook_fn);
    ds_wr16(STATE + 0x72, far_off(p));
    ds_wr16(STATE + 0x74, far_seg(p));
  }
};

TEST_F(GameRng, SeedAndSequence) {
  const auto seeds = kit::rng_seeds();
  for (int i = 0; i < 56; ++i) EXPECT_EQ(ds_rd16(static_cast<uint16_t>(STATE + 2 * i)), seeds[static_cast<size_t>(i)]);
  EXPECT_EQ(ds_rd8(STATE + 0x70), 55);
  EXPECT_EQ(ds_rd8(STATE + 0x71), 24);
  EXPECT_EQ(ds_rd32(STATE + 0x72), 0u);

  // The first draw sums entries 55 and 24 into 55; k wraps, j moves on.
  const auto first = static_cast<uint16_t>(seeds[55] + seeds[24]);
  EXPECT_EQ(kv_rng_next(STATE), first);
  EXPECT_EQ(ds_rd16(STATE + 2 * 55), first);
  EXPECT_EQ(ds_rd8(STATE + 0x70), 0);
  EXPECT_EQ(ds_rd8(STATE + 0x71), 25);
  // Drops the model's first draw, which was checked by hand above.
  model.next();
  for (int n = 2; n <= 300; ++n) {
    ASSERT_EQ(kv_rng_next(STATE), model.next()) << "draw " << n;
    const int k = ds_rd8(STATE + 0x70), j = ds_rd8(STATE + 0x71);
    // Both indices step by one modulo 56, so their distance stays at the starting 55 - 24 = 31.
    ASSERT_EQ((k - j + 56) % 56, 31) << "draw " << n;
    if (n == 32) {
      EXPECT_EQ(j, 0);  // j wraps after the 32nd draw
    }
  }
}

TEST_F(GameRng, LockedDrawsLeaveTheSequence) {
  hook();
  kv_rng_next(STATE);
  model.next();
  lock(true);
  const std::vector<uint8_t> before = state_bytes(STATE);
  EXPECT_EQ(kv_rng_next(STATE), 0xFFFF);
  // A locked draw is FFFFh and rng_mod keeps its low 15 bits, which gives 767 here.
  EXPECT_EQ(rng_mod(STATE, 1000), 0x7FFF % 1000);
  EXPECT_EQ(rng_chance(STATE, 100), 1);  // 4100 > 4095
  EXPECT_EQ(rng_chance(STATE, 99), 0);   // 4059
  EXPECT_EQ(rng_mod(STATE, 1), 0);       // no draw: no hook
  // Four locked draws, four calls: the unlocked draw made after hook() did not count.
  EXPECT_EQ(g_hook_calls, 4);
  EXPECT_EQ(state_bytes(STATE), before);
  lock(false);
  EXPECT_EQ(kv_rng_next(STATE), model.next());
  // Without a hook a locked draw calls nothing.
  ds_wr32(STATE + 0x72, 0);
  lock(true);
  EXPECT_EQ(kv_rng_next(STATE), 0xFFFF);
  EXPECT_EQ(g_hook_calls, 4);
}

TEST_F(GameRng, ModAndChance) {
  // n below 2: 0 and no draw.
  for (int n16 : {1, 0, -1, -32768}) {
    const auto n = static_cast<int16_t>(n16);
    const std::vector<uint8_t> before = state_bytes(STATE);
    EXPECT_EQ(rng_mod(STATE, n), 0) << n;
    EXPECT_EQ(state_bytes(STATE), before) << n;
  }
  for (int n16 : {2, 7, 1000, 32767}) {
    const auto n = static_cast<int16_t>(n16);
    for (int i = 0; i < 50; ++i) ASSERT_EQ(rng_mod(STATE, n), (model.next() & 0x7FFF) % n) << n;
  }
  struct Case {
    int16_t percent;
  } cases[] = {{100}, {0}, {-5}, {50}, {1}, {99}, {800}};
  for (const Case& c : cases) {
    for (int i = 0; i < 60; ++i) {
      const int t = model.next() & 0x0FFF;
      // The threshold is a signed 16-bit product compared with a 12-bit draw. 100 gives 4100,
      // above the largest draw 4095, so it always succeeds; 0 and -5 never do. 800 gives 32800,
      // which wraps to -32736 and never succeeds either.
      const auto chance = static_cast<int16_t>(static_cast<uint16_t>(41 * c.percent));
      ASSERT_EQ(rng_chance(STATE, c.percent), chance > t ? 1 : 0) << c.percent;
    }
  }
}

TEST_F(GameRng, RandomTableIsDraws21To276) {
  const uint16_t sp = dg_sp;
  const std::vector<uint8_t> general = state_bytes(KV_RNG_GENERAL), sim = state_bytes(STATE);
  rand_table_init();
  EXPECT_EQ(dg_sp, sp);
  // The model is still at its seeds here, so skipping 20 draws lines draw 21 up with table entry
  // 0.
  for (int i = 0; i < 20; ++i) model.next();
  for (int i = 0; i < 256; ++i) ASSERT_EQ(lin_rd16(0x3C0D0 + 2u * i), model.next()) << i;
  EXPECT_EQ(state_bytes(KV_RNG_GENERAL), general);
  EXPECT_EQ(state_bytes(STATE), sim);
}

TEST_F(GameRng, XorBytes) {
  const uint16_t equal = f.plant(std::vector<uint8_t>(12, 0x5A));
  const uint16_t mixed = f.plant({0x01, 0x02, 0x04, 0x80, 0x0F});
  EXPECT_EQ(xor_bytes(equal, 12), 0);
  // Equal bytes cancel in pairs, so an odd count leaves one 5Ah.
  EXPECT_EQ(xor_bytes(equal, 11), 0x5A);
  EXPECT_EQ(xor_bytes(mixed, 0), 0);
  EXPECT_EQ(xor_bytes(mixed, -3), 0);
  EXPECT_EQ(xor_bytes(mixed, 5), 0x01 ^ 0x02 ^ 0x04 ^ 0x80 ^ 0x0F);
  // Offsets wrap inside the data segment.
  ds_wr8(0xFFFE, 0x11);
  ds_wr8(0xFFFF, 0x22);
  ds_wr8(0x0000, 0x44);
  EXPECT_EQ(xor_bytes(0xFFFE, 3), 0x11 ^ 0x22 ^ 0x44);
}

TEST_F(GameRng, TablePairs) {
  // Each entry holds 1000h plus its own index, so a result shows which entries were read.
  for (uint16_t i = 0; i < 256; ++i) lin_wr16(0x3C0D0 + 2u * i, static_cast<uint16_t>(0x1000 + i));
  struct Case {
    uint16_t cursor, high, low, after;
  } cases[] = {
      {240, 0x1000 + 253, 0x1000 + 10, 266},
      {0, 0x1000 + 13, 0x1000 + 26, 26},
      {65530, 0x1000 + 7, 0x1000 + 20, 20},  // the cursor wraps at 65536 only
  };
  for (const Case& c : cases) {
    ds_wr16(KV_RAND_CURSOR, c.cursor);
    // The cursor moves on by 13 before each read and its low 8 bits pick the entry: from 240 it
    // reads 253, then 266 - 256 = 10. The first read gives the high word.
    EXPECT_EQ(rand_table_pair(), uint32_t{c.high} << 16 | c.low) << c.cursor;
    EXPECT_EQ(ds_rd16(KV_RAND_CURSOR), c.after) << c.cursor;
  }
}

}  // namespace

}  // namespace test_sim_game_rng
