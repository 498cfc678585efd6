// The sliders: the rounding map, the values of the target and drawn
// positions, setting a target, the bounds, and the start-up that loads the
// bitmap set and the knob buffers with its two reports.
#include <gtest/gtest.h>

#include <string>

#include "core/mem.h"
#include "dos/kv_memory.h"
#include "flight/sliders.h"
#include "kit/kit_sliders.h"
#include "kit/kit_synth.h"

namespace test_flight_sliders {

namespace {

TEST(Sliders, MapRoundsAwayFromTheStartOnlyWhenNarrowing) {
  kit::SynthFlight f;
  struct Case {
    int16_t v, a0, a1, b0, b1, want;
  };
  const Case cases[] = {
      // Narrowing, db > 0: (v x 60 + 99) / 100.
      {1, 0, 100, 0, 60, 1},
      {0, 0, 100, 0, 60, 0},
      {50, 0, 100, 0, 60, 30},
      // Narrowing, db < 0: (v x -60 - 99) / 100, truncated.
      {1, 0, 100, 80, 20, 79},
      // Narrowing with da < 0: ((90 - 100) x 60 + 99) / -100 = -501 / -100.
      {90, 100, 0, 0, 60, 5},
      // Widening: the linear map (79 -> 1: -100 / -60 truncated).
      {79, 80, 20, 0, 100, 1},
      {5, 0, 10, 0, 100, 50},
      // Equal widths: linear.
      {3, 0, 10, 10, 20, 13},
      // Equal input bounds: b0.
      {7, 4, 4, -5, 9, -5},
      // db = -32768 is never narrowing: linear, -32768 / 3 truncated
      // (narrowing would give (-32768 - 2) / 3 = -10923).
      {1, 0, 3, 0, -32768, -10922},
  };
  for (const Case& c : cases)
    EXPECT_EQ(slider_map(c.v, c.a0, c.a1, c.b0, c.b1), c.want) << c.v << " [" << c.a0 << "," << c.a1 << "] -> [" << c.b0
                                                               << "," << c.b1 << "]";
}

TEST(Sliders, ValuesOfTargetAndDrawnPositions) {
  kit::SynthFlight f;
  struct Case {
    int16_t position, value;
  };
  // lo 80, hi 20, range 100: rounded away from lo.
  for (const Case c : {Case{0, 80}, Case{1, 79}, Case{2, 78}, Case{50, 50}, Case{100, 20}}) {
    kit::plant_slider(2, {.lo = 80, .hi = 20, .range = 100, .target = c.position, .drawn = 0});
    kit::plant_slider(1, {.lo = 80, .hi = 20, .range = 100, .target = 0, .drawn = c.position});
    EXPECT_EQ(slider_value(2), c.value) << c.position;
    EXPECT_EQ(slider_drawn_value(1), c.value) << c.position;
  }
  // Range 0: lo from every position.
  for (const int16_t p : {int16_t{0}, int16_t{5}, int16_t{-3}}) {
    kit::plant_slider(3, {.lo = 40, .hi = 90, .range = 0, .target = p, .drawn = p});
    EXPECT_EQ(slider_value(3), 40) << p;
    EXPECT_EQ(slider_drawn_value(3), 40) << p;
  }
}

TEST(Sliders, SetMovesTheTargetAndTellsAChange) {
  kit::SynthFlight f;
  kit::plant_slider(0, {.lo = 0, .hi = 100, .range = 10, .target = 0, .drawn = 0});
  kit::plant_slider(1, {.lo = 1, .hi = 2, .range = 3, .target = 4, .drawn = 5});
  EXPECT_EQ(slider_set(0, 50), 1);
  EXPECT_EQ(kit::slider_fields(0), (kit::SliderFields{.lo = 0, .hi = 100, .range = 10, .target = 5, .drawn = 0}));
  // 45 maps to the same position, (450 + 99) / 100: no change.
  EXPECT_EQ(slider_set(0, 45), 0);
  EXPECT_EQ(kit::slider_fields(0).target, 5);
  EXPECT_EQ(slider_set(0, 100), 1);
  EXPECT_EQ(kit::slider_fields(0).target, 10);
  EXPECT_EQ(kit::slider_fields(1), (kit::SliderFields{.lo = 1, .hi = 2, .range = 3, .target = 4, .drawn = 5}));
  // The time scale's bounds: 80 .. 20 over 100 positions, widening (the
  // linear map) on the way in, narrowing on the way out.
  kit::plant_slider(0, {.lo = 80, .hi = 20, .range = 100, .target = 0, .drawn = 0});
  EXPECT_EQ(slider_set(0, 78), 1);
  EXPECT_EQ(kit::slider_fields(0).target, 3);  // -2 x 100 / -60
  EXPECT_EQ(slider_value(0), 78);              // (3 x -60 - 99) / 100 = -2
  EXPECT_EQ(slider_set(0, 20), 1);
  EXPECT_EQ(kit::slider_fields(0).target, 100);
  // A value beyond hi is not limited.
  EXPECT_EQ(slider_set(0, 14), 1);
  EXPECT_EQ(kit::slider_fields(0).target, 110);
}

TEST(Sliders, SettledRangeAndBounds) {
  kit::SynthFlight f;
  kit::plant_slider(3, {.lo = 0, .hi = 10, .range = 10, .target = 4, .drawn = 4});
  EXPECT_EQ(slider_settled(3), 1);
  kit::plant_slider(3, {.lo = 0, .hi = 10, .range = 10, .target = 4, .drawn = 3});
  EXPECT_EQ(slider_settled(3), 0);
  kit::plant_slider(1, {.lo = 7, .hi = 8, .range = 9, .target = 1, .drawn = 2});
  kit::plant_slider(2, {.lo = 7, .hi = 8, .range = 9, .target = 1, .drawn = 2});
  slider_range(2, -5, 300);
  EXPECT_EQ(slider_lo(2), -5);
  EXPECT_EQ(slider_hi(2), 300);
  EXPECT_EQ(kit::slider_fields(2), (kit::SliderFields{.lo = -5, .hi = 300, .range = 9, .target = 1, .drawn = 2}));
  EXPECT_EQ(slider_lo(1), 7);
  EXPECT_EQ(slider_hi(1), 8);
  EXPECT_EQ(kit::slider_fields(3).range, 10);
}

struct SlidersLoad : ::testing::Test {
  kit::SliderGame g;
  SlidersLoad() {
    kit::plant_slider_module("SLD");
    for (int16_t i = 0; i < 4; ++i) kit::plant_slider(i, {.lo = 3, .hi = 9, .range = 6, .target = 2, .drawn = 2});
  }
};

TEST_F(SlidersLoad, SetBuffersAndTheTimeScaleBounds) {
  g.put_file("SLIDE.BMP", kit::slider_set_file(8, 12, 5));
  sliders_load(g.str("SLIDE.BMP"));
  const uint16_t set = ds_rd16(0x44F6);
  ASSERT_NE(set, 0);
  const uint16_t frame0 = ds_rd16(set);
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(frame0 + 6)), 12);
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(frame0 + 8)), 5);
  for (int16_t i = 0; i < 4; ++i) {
    EXPECT_NE(kit::slider_buffer(i), 0u) << i;
    for (int16_t j = 0; j < i; ++j) EXPECT_NE(kit::slider_buffer(i), kit::slider_buffer(j)) << i << " " << j;
  }
  EXPECT_EQ(kit::slider_fields(0), (kit::SliderFields{.lo = 80, .hi = 20, .range = 6, .target = 2, .drawn = 2}));
  for (int16_t i = 1; i < 4; ++i)
    EXPECT_EQ(kit::slider_fields(i), (kit::SliderFields{.lo = 3, .hi = 9, .range = 6, .target = 2, .drawn = 2})) << i;
}

TEST_F(SlidersLoad, MissingSetEndsWithLine99) {
  const kit::Stop s = g.run([&] { sliders_load(g.str("NONE.BMP")); });
  EXPECT_EQ(s.exit_code, 0);
  EXPECT_EQ(s.console, std::string("SLD:99 ") + kit::SYNTH_ASSERT_DEFAULT + "\n");
}

TEST_F(SlidersLoad, NoRoomForAKnobBufferEndsWithLine91) {
  g.put_file("SLIDE.BMP", kit::slider_set_file(1, 16, 16));
  sliders_load(g.str("SLIDE.BMP"));
  const far_ptr kept = kit::slider_buffer(1);
  // Take every free paragraph of DOS memory.
  for (uint32_t n = mem_far_new(0xFFFFFFFF, 0); n != 0; n = mem_far_new(0xFFFFFFFF, 0))
    ASSERT_NE(mem_far_new(n, 0), 0u);
  const kit::Stop s = g.run([&] { slider_alloc(1); });
  EXPECT_EQ(s.exit_code, 0);
  EXPECT_EQ(s.console, std::string("SLD:91 ") + kit::SYNTH_ASSERT_DEFAULT + "\n");
  EXPECT_EQ(kit::slider_buffer(1), kept);
}

}  // namespace

}  // namespace test_flight_sliders
