// Entering brain states, the jitter counter, the random wrappers and the
// small hooks of the brain module.
#include <gtest/gtest.h>

#include <vector>

#include "core/mem.h"
#include "kit/kit_brains.h"
#include "kit/kit_synth.h"
#include "sim/brain_class.h"
#include "sim/brain_exec.h"
#include "sim/game_rng.h"

namespace test_sim_brain_state {

namespace {

// brain_rec at world_object +74, field by field.
constexpr uint16_t BRAIN = 74, TIMER = 2, FRAMES = 6, SCRATCH = 10, FLAGS = 12;
constexpr uint16_t JITTER = 0x488C, LARGEST = 0x47F4;

uint16_t at(uint16_t b, uint16_t o) { return static_cast<uint16_t>(b + o); }

// Each test gets its own flight with one member; brain is the record inside that member's object.
// The members are built in the order declared, so f must stay before w, and w before obj and
// brain.
struct BrainState : ::testing::Test {
  kit::SynthFlight f;  // largest scratch 24
  kit::BrainFakes fakes;
  kit::BrainWorld w{f, {{.kind = 0, .members = 1}}};
  uint16_t obj = w.member(0, 0), brain = at(obj, BRAIN);
  uint16_t state(const kit::StateSpec& s) {
    const uint16_t d = f.plant(std::vector<uint8_t>(20, 0));
    kit::plant_state(d, s);
    return d;
  }
};

// state_word is the brain's first word as read during the hook call, which shows whether the new
// state was already in place.
struct HookCall {
  uint16_t brain, state, state_word;
};
// Kept outside the fixture because the hook lambda captures nothing; a test clears it before
// installing its hook.
std::vector<HookCall> g_hook_calls;

TEST_F(BrainState, EntryStepsInOrder) {
  const uint16_t s = state({.period = 1000, .scratch = 4});
  const uint16_t scratch = ds_rd16(at(brain, SCRATCH));
  // The loops below count on this size: bytes 0 to 23 must be cleared, 24 to 27 kept.
  ASSERT_EQ(ds_rd16(LARGEST), 24);
  for (uint16_t i = 0; i < 28; ++i) ds_wr8(at(scratch, i), 0xAA);  // 4 bytes past the block are the arena's
  // Frames and flags start non-zero so that their clearing on entry can be seen.
  ds_wr32(at(brain, FRAMES), 77);
  ds_wr16(at(brain, FLAGS), 3);
  g_hook_calls.clear();
  swb_state_hook = [](uint16_t b, uint16_t st) { g_hook_calls.push_back({b, st, ds_rd16(b)}); };
  // The reset puts the jitter counter at 0, so the entry below adds exactly 13 to the period: 1000
  // becomes 1013.
  class_reset();
  EXPECT_EQ(brain_set_state(brain, s), scratch);
  ASSERT_EQ(g_hook_calls.size(), 1u);
  EXPECT_EQ(g_hook_calls[0].brain, brain);
  EXPECT_EQ(g_hook_calls[0].state, s);
  EXPECT_EQ(g_hook_calls[0].state_word, w.idle());  // called before the state is written
  EXPECT_EQ(ds_rd16(brain), s);
  EXPECT_EQ(ds_rd32(at(brain, TIMER)), 1013u);
  EXPECT_EQ(ds_rd32(at(brain, FRAMES)), 0u);
  EXPECT_EQ(ds_rd16(at(brain, FLAGS)), 0);
  for (uint16_t i = 0; i < 24; ++i) EXPECT_EQ(ds_rd8(at(scratch, i)), 0) << i;  // the largest size, not the state's 4
  for (uint16_t i = 24; i < 28; ++i) EXPECT_EQ(ds_rd8(at(scratch, i)), 0xAA) << i;
}

// After a reset the counter steps by 13 per entry; the jitter is its low
// four bits, and the counter wraps at 16 bits.
TEST_F(BrainState, Jitter) {
  const uint16_t s = state({.period = 500});
  class_reset();
  EXPECT_EQ(ds_rd16(JITTER), 0);
  // Worked by hand to check the formula below: the second entry gives 26 & 15 = 10, the sixth 78 &
  // 15 = 14.
  const int want[] = {13, 10, 7, 4, 1, 14};
  for (int n = 1; n <= 40; ++n) {
    brain_set_state(brain, s);
    const int jitter = (13 * n) & 15;
    if (n <= 6) {
      EXPECT_EQ(jitter, want[n - 1]);
    }
    ASSERT_EQ(ds_rd32(at(brain, TIMER)), 500u + static_cast<uint32_t>(jitter)) << n;
  }
  // FFFAh + 13 is 10007h, which is kept as 0007h, so the jitter is 7 as well.
  ds_wr16(JITTER, 0xFFFA);
  brain_set_state(brain, s);
  EXPECT_EQ(ds_rd16(JITTER), 7);
  EXPECT_EQ(ds_rd32(at(brain, TIMER)), 507u);
  ds_wr16(JITTER, 0xFFFA);
  EXPECT_EQ(brain_jitter(), 7);
}

// One call of the random hook: kind 0 with range 0 comes from swb_rng, kind 1 with its limit from
// swb_rng_range.
struct RngHookCall {
  uint16_t value;
  int16_t kind, range;
  bool operator==(const RngHookCall&) const = default;
};
std::vector<RngHookCall> g_rng_calls;

TEST_F(BrainState, RandomWrappersDrawFromTheSimulationState) {
  // The seeds must be in place before either state is seeded. The model starts from the same seeds
  // and must then draw once for each draw of the code, in the same order.
  kit::plant_rng_seeds();
  kv_rng_seed(KV_RNG_SIM);
  kv_rng_seed(KV_RNG_GENERAL);
  kit::RngModel model(kit::rng_seeds());
  g_rng_calls.clear();
  swb_rng_hook = [](uint16_t v, int16_t k, int16_t r) { g_rng_calls.push_back({v, k, r}); };
  const uint16_t v1 = model.next();
  EXPECT_EQ(swb_rng(), v1);
  // The draw is cut to 15 bits before the remainder, so the result is never negative and lies in 0
  // to 89.
  const auto v2 = static_cast<int16_t>((model.next() & 0x7FFF) % 90);
  EXPECT_EQ(swb_rng_range(90), v2);
  EXPECT_EQ(swb_rng_range(1), 0);
  // A range of 1 still reports to the hook, with value 0, although it takes no draw.
  const std::vector<RngHookCall> want = {{v1, 0, 0}, {static_cast<uint16_t>(v2), 1, 90}, {0, 1, 1}};
  EXPECT_EQ(g_rng_calls, want);
  EXPECT_EQ(kv_rng_next(KV_RNG_SIM), model.next());  // n = 1 drew nothing
  EXPECT_EQ(ds_rd8(KV_RNG_GENERAL + 0x70), 55);      // the general state untouched
}

TEST_F(BrainState, SmallHooks) {
  EXPECT_EQ(flight_leader_first(), 26000);
  // 21h * 3 + 10000h = 10063h does not fit 16 bits, so the call must hand back both halves of the
  // result.
  const far_ptr h = kit::brain_handler(0, [](uint16_t a) { return uint32_t{a} * 3 + 0x10000; });
  const uint16_t base = f.plant(std::vector<uint8_t>(24, 0));
  ds_wr32(at(base, 8), h);
  EXPECT_EQ(swb_call_desc(base, 8, 0x21), 0x10063u);
  EXPECT_EQ(swb_call_desc(base, 12, 0x21), 0u);  // a null pointer
  // One entry only: the call through the null pointer at +12 reached no handler.
  EXPECT_EQ(kit::brain_log(), std::vector<std::string>{kit::ev("h0", 0x21)});
  brain_module_init();
  flights_nop();
}

TEST_F(BrainState, ClampEveryObject) {
  // The two counts below add up to 3, so the fourth entry lies past the end and must not be
  // clamped.
  const uint16_t list = f.prog().plant_words({0x9100, 0x9200, 0x9300, 0x9400});
  ds_wr16(0x475D, list);
  ds_wr16(0x4772, 1);  // ship groups
  ds_wr16(0x4778, 2);  // objects
  objects_clamp_world();
  const std::vector<std::string> want = {kit::ev("clamp", 0x9100), kit::ev("clamp", 0x9200), kit::ev("clamp", 0x9300)};
  EXPECT_EQ(kit::brain_log(), want);
}

}  // namespace

}  // namespace test_sim_brain_state
