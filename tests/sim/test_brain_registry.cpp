// The registry of state classes: registration, the largest scratch size,
// lists of descriptors, and the refused 76th descriptor.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/mem.h"
#include "kit/kit_brains.h"
#include "kit/kit_synth.h"
#include "sim/brain_class.h"

namespace test_sim_brain_registry {

namespace {

// Checks class_register and class_register_n by reading back what they leave in the data segment:
// the count, the largest scratch size and the list of descriptor offsets. Those words build up
// from call to call, so each test starts from a new fixture and plants its own descriptors first.
constexpr uint16_t COUNT = 0x47F2, LARGEST = 0x47F4, LIST = 0x47F6, JITTER = 0x488C;

struct Registry : ::testing::Test {
  kit::SynthFlight f{{.scratch_bytes = 0}};
  uint16_t desc(uint16_t scratch, uint16_t flags = 0) {
    const uint16_t d = f.plant(std::vector<uint8_t>(20, 0));
    kit::plant_state(d, {.period = 100, .scratch = scratch, .flags = flags});
    return d;
  }
};

TEST_F(Registry, RegisterAndLargestScratch) {
  // The sizes rise, fall, tie and rise again: 20 after 30 must leave 30, and 31 then replaces it.
  struct Case {
    uint16_t scratch, flags;
    uint16_t largest_after;
  } cases[] = {{10, 0x0001, 10}, {30, 0x0040, 30}, {20, 0x8000, 30}, {30, 0, 30}, {31, 0x7FFF, 31}};
  std::vector<uint16_t> descs;
  for (const Case& c : cases) {
    const uint16_t d = desc(c.scratch, c.flags);
    descs.push_back(d);
    class_register(d);
    // Registering sets bit 15 and keeps the other flags: 0x0040 becomes 0x8040, and 0x8000 stays
    // as it is.
    EXPECT_EQ(ds_rd16(d + 6), c.flags | 0x8000);
    EXPECT_EQ(ds_rd16(LARGEST), c.largest_after);
  }
  EXPECT_EQ(ds_rd16(COUNT), descs.size());
  for (size_t i = 0; i < descs.size(); ++i) EXPECT_EQ(ds_rd16(static_cast<uint16_t>(LIST + 2 * i)), descs[i]);
}

TEST_F(Registry, RegisterListsInOrder) {
  const uint16_t a = desc(4), b = desc(8), c = desc(6);
  const uint16_t list = f.prog().plant_words({b, a, c});
  // A zero or negative count registers nothing, so a's flags stay 0 without bit 15.
  class_register_n(0, list);
  class_register_n(-2, list);
  EXPECT_EQ(ds_rd16(COUNT), 0);
  EXPECT_EQ(ds_rd16(a + 6), 0);
  class_register_n(3, list);
  EXPECT_EQ(ds_rd16(COUNT), 3);
  EXPECT_EQ(ds_rd16(LIST), b);
  EXPECT_EQ(ds_rd16(LIST + 2), a);
  EXPECT_EQ(ds_rd16(LIST + 4), c);
  EXPECT_EQ(ds_rd16(LARGEST), 8);
}

// The list holds 75 descriptors and ends at the jitter counter: the 76th
// is refused with nothing written.
TEST_F(Registry, The76thIsRefused) {
  const uint16_t d = desc(12, 0x0004);
  // Repeats are not merged: each call takes a two-byte entry, and 75 of them fill 47F6h up to
  // 488Ch.
  for (int i = 0; i < 75; ++i) class_register(d);
  ds_wr16(d + 6, 0x0004);
  ds_wr16(JITTER, 0x1234);
  // A size above 12 and flags without bit 15 make any write before the refusal show.
  const uint16_t big = desc(40, 0x0002);
  const kit::Stop s = f.run([&] { class_register(big); });
  EXPECT_EQ(s.fatal, "class_register: state descriptor " + [&] {
    char b[8];
    std::snprintf(b, sizeof b, "%04X", big);
    return std::string(b);
  }() + "h finds the registry full (75 descriptors)");
  EXPECT_EQ(ds_rd16(COUNT), 75);
  EXPECT_EQ(ds_rd16(JITTER), 0x1234);
  EXPECT_EQ(ds_rd16(LARGEST), 12);
  EXPECT_EQ(ds_rd16(big + 6), 0x0002);
}

}  // namespace

}  // namespace test_sim_brain_registry
