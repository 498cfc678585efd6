// The flight program's solid span filler against the kit's model of video
// memory and view tags: rows of 320 pixels from the write page's start,
// one colour, the pairs' edge cases and the page's end.
#include <gtest/gtest.h>

#include <initializer_list>

#include "core/codeptr.h"
#include "core/mem.h"
#include "dos/far_heap.h"
#include "enhanced/enhanced.h"
#include "flight/span_fill.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_gfx.h"

namespace test_flight_span_fill {

namespace {

using namespace kit;

constexpr uint16_t FRONT = 0xA000, BACK = 0xA400;
constexpr uint8_t COLOUR = 7, TAG = 2;

struct SpanFill : ::testing::Test {
  GfxGame g{{.enhanced = true}};
  void SetUp() override {
    enh_vclass = TAG;
    set_blk8(DRV_FILL_COL, COLOUR);
    set_blk8(DRV_FILL_COL2, 9);  // a second colour is not used
    set_blk16(DRV_PAGE_WRITE, BACK);
  }
  void TearDown() override { enh_vclass = 0; }
  // The pixels at page offsets lo..hi in the model.
  void expect(uint16_t seg, int32_t lo, int32_t hi, uint8_t colour = COLOUR) {
    for (int32_t o = lo; o <= hi; ++o) model_put(g.model, seg, o % 320, o / 320, colour, TAG);
  }
  // A far list {first, count, x1, x2, ...} in a DOS block.
  static far_ptr list(std::initializer_list<int16_t> words) {
    const far_ptr p = dos_alloc(static_cast<uint32_t>(2 * words.size()), 0, 0);
    uint16_t i = 0;
    for (int16_t w : words) far_wr16(make_far(far_seg(p), static_cast<uint16_t>(2 * i++)), static_cast<uint16_t>(w));
    return p;
  }
};

TEST_F(SpanFill, PairsFillTheirRowsInOneColourTagged) {
  span_fill_solid(list({10, 3, 5, 8, 3, 3, 318, 321}));
  expect(BACK, 10 * 320 + 5, 10 * 320 + 8);
  expect(BACK, 11 * 320 + 3, 11 * 320 + 3);
  expect(BACK, 12 * 320 + 318, 12 * 320 + 321);  // past x 319 into the next row
  EXPECT_EQ(vram_diff(g.model), "");
}

TEST_F(SpanFill, EmptyPairsAndCounts) {
  span_fill_solid(list({20, 3, 6, 5, 0, 1, 9, 9}));  // x2 < x1: that row only is empty
  expect(BACK, 21 * 320, 21 * 320 + 1);
  expect(BACK, 22 * 320 + 9, 22 * 320 + 9);
  for (const int16_t count : std::initializer_list<int16_t>{0, -3}) {  // still the first pair, and only it
    span_fill_solid(list({30, count, 2, 4, 7, 7}));
    expect(BACK, 30 * 320 + 2, 30 * 320 + 4);
  }
  EXPECT_EQ(vram_diff(g.model), "");
}

TEST_F(SpanFill, OnlyOffsetsInsideThePage) {
  set_blk16(DRV_PAGE_WRITE, FRONT);
  // Row 204 ends past FFFFh (65280 + 250 ... 65540); row 205 lies past it.
  span_fill_solid(list({204, 2, 250, 260, 0, 5}));
  expect(FRONT, 204 * 320 + 250, 0xFFFF);
  // Before the page's start nothing is drawn either.
  span_fill_solid(list({-1, 2, 310, 330, 12, 12}));
  expect(FRONT, 0, 10);
  expect(FRONT, 12, 12);
  // A page near the card's end: its bytes stop with the video memory.
  set_blk16(DRV_PAGE_WRITE, 0xAFF0);
  span_fill_solid(list({0, 1, 0, 2000}));
  expect(0xAFF0, 0, 1023);
  // A page outside video memory draws nothing.
  set_blk16(DRV_PAGE_WRITE, 0xB000);
  span_fill_solid(list({0, 1, 0, 100}));
  EXPECT_EQ(vram_diff(g.model), "");
}

TEST_F(SpanFill, RegisteredForTheFlightProgram) {
  const far_ptr entry = codeptr_far(SPAN_FILL_SOLID_ADDR);
  EXPECT_EQ(entry, make_far(0x0CA4, 0x0024));
  codeptr_call(entry, list({3, 1, 0, 3}));
  expect(BACK, 3 * 320, 3 * 320 + 3);
  EXPECT_EQ(vram_diff(g.model), "");
}

}  // namespace

}  // namespace test_flight_span_fill
