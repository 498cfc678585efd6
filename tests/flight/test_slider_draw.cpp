// The sliders drawn as dialog items: where the knob goes for each state
// and item flag, the release that sets the target and the command, the
// back-page pixels under the knob put back, the label and decorations on a
// full redraw, and a knob buffer that holds a knob larger than frame 0.
#include <gtest/gtest.h>

#include "core/mem.h"
#include "dos/kv_memory.h"
#include "flight/dialog_item.h"
#include "flight/sliders.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_dialog_pixels.h"
#include "kit/kit_sliders.h"
#include "kit/kit_str_pool.h"

namespace test_flight_slider_draw {

namespace {

constexpr uint16_t SD_PTR_X = 0x3BBF;  // the pointer of the last dispatch
constexpr uint16_t SD_RESULT = 0x3BC1;

// Item (40, 100, 120, 20); travel from x + 10, right margin 6; knob frame 3
// (8 x 9) at y + 3: x0 = 50, xmax = 40 + 120 - 6 - 8 = 146.
constexpr int SD_X0 = 50, SD_XMAX = 146, SD_KY = 103;

struct SliderFixture {
  kit::DialogKitGame g;
  uint16_t item = 0;
  SliderFixture(uint8_t flags, int16_t target, int16_t drawn = 0) {
    kit::plant_slider(1, {.lo = 0, .hi = 100, .range = 96, .target = target, .drawn = drawn});
    kit::plant_slider_look(1, {.command = 23, .knob = 3, .knob_y = 3, .travel_x = 10, .margin = 6});
    slider_alloc(1);
    set(flags, 0, 0);
  }
  void set(uint8_t flags, uint16_t state, int16_t ptr_x) {
    kit::KitItem it;
    it.x = 40, it.y = 100, it.w = 120, it.h = 20, it.flags = flags, it.state = state;
    item = g.set_item(it);
    ds_wr16(SD_PTR_X, static_cast<uint16_t>(ptr_x));
    ds_wr16(SD_RESULT, 0);
  }
  int16_t param() const { return static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(item + 14))); }
};

TEST(SliderDraw, KnobPlaceByStateAndFlags) {
  struct Case {
    const char* name;
    uint8_t flags;
    int16_t target;
    uint16_t state;
    int16_t ptr_x;
    int knob_x, new_target, result;
  };
  const Case cases[] = {
      // Released beyond the travel: the target is xmax - x0.
      {"release beyond", 0, 20, ITEM_S_RELEASED | ITEM_S_IN, 300, SD_XMAX, SD_XMAX - SD_X0, 1},
      // Released left of the travel: the start, position 0.
      {"release left", 0, 20, ITEM_S_RELEASED, 10, SD_X0, 0, 1},
      {"drag", 0, 20, ITEM_S_HELD | ITEM_S_IN, 84, 80, 20, 0},
      // Without a press the knob shows the target, at most xmax.
      {"idle", 0, 20, ITEM_S_IN, 0, SD_X0 + 20, 20, 0},
      {"idle past the end", 0, 120, 0, 0, SD_XMAX, 120, 0},
      // Flag 40h: fixed at the target whatever happens.
      {"fixed", 0x40, 30, ITEM_S_RELEASED, 300, SD_X0 + 30, 30, 0},
      // Flag 10h: a drag left of the target stays there; right of it moves.
      {"from target left", 0x10, 40, ITEM_S_HELD, SD_X0 + 14, SD_X0 + 40, 40, 0},
      {"from target right", 0x10, 40, ITEM_S_PRESSED, SD_X0 + 74, SD_X0 + 70, 40, 0},
      {"from target release", 0x10, 40, ITEM_S_RELEASED, SD_X0 + 64, SD_X0 + 60, 60, 1},
  };
  for (const Case& c : cases) {
    SliderFixture fx(c.flags, c.target);
    fx.set(c.flags, c.state, c.ptr_x);
    EXPECT_EQ(slider_draw(1), c.result) << c.name;
    EXPECT_EQ(fx.param(), c.knob_x) << c.name;
    const kit::SliderFields v = kit::slider_fields(1);
    EXPECT_EQ(v.target, c.new_target) << c.name;
    EXPECT_EQ(v.drawn, c.knob_x - SD_X0) << c.name;
    EXPECT_EQ(static_cast<int16_t>(ds_rd16(SD_RESULT)), c.result ? 23 : 0) << c.name;
    kit::PixelModel m;
    m.sprite(fx.g.slider_frames()[3], c.knob_x, SD_KY);
    // Not a full redraw: the pixels saved at the buffer's last place (all
    // zero at first) go back at x0 + drawn before the knob is drawn.
    m.fill(0, SD_X0, SD_KY, 8, 9);
    m.sprite(fx.g.slider_frames()[3], c.knob_x, SD_KY);
    EXPECT_EQ(m.diff(fx.g.back_page()), "") << c.name;
  }
}

TEST(SliderDraw, SavedPixelsGoBackWhenTheKnobMoves) {
  SliderFixture fx(0, 10);
  // A full redraw: the frame (track at (x + 2, y + 12), second at (x + 100,
  // y + 1)), no put-back, the knob at x0 + 10.
  kit::plant_slider_look(1, {.command = 23, .knob = 3, .track_x = 2, .track_y = 12, .second_x = 100, .second_y = 1,
                             .knob_y = 3, .travel_x = 10, .margin = 6});
  fx.set(0, ITEM_S_DRAW, 0);
  slider_draw(1);
  kit::PixelModel m;
  m.sprite(fx.g.slider_frames()[1], 42, 112);
  m.sprite(fx.g.slider_frames()[2], 140, 101);
  m.sprite(fx.g.slider_frames()[3], SD_X0 + 10, SD_KY);
  EXPECT_EQ(m.diff(fx.g.back_page()), "");
  // The target moves: the old place shows what was under the knob again.
  ds_wr16(static_cast<uint16_t>(0x073C + 32 + 24), 50);
  fx.set(0, ITEM_S_IN, 0);
  slider_draw(1);
  kit::PixelModel after;
  after.sprite(fx.g.slider_frames()[1], 42, 112);
  after.sprite(fx.g.slider_frames()[2], 140, 101);
  after.sprite(fx.g.slider_frames()[3], SD_X0 + 50, SD_KY);
  EXPECT_EQ(after.diff(fx.g.back_page()), "");
  EXPECT_EQ(slider_settled(1), 1);
}

TEST(SliderDraw, KnobLargerThanFrameZeroFitsItsBuffer) {
  kit::DialogKitGame g;
  kit::plant_slider(2, {.lo = 0, .hi = 10, .range = 10, .target = 5, .drawn = 5});
  // Knob frame 4 is 12 x 12; frame 0 is 8 x 6.
  kit::plant_slider_look(2, {.knob = 4, .travel_x = 4, .margin = 2});
  slider_alloc(2);
  const far_ptr next = mem_far_new(64, 0);
  ASSERT_NE(next, 0u);
  for (uint32_t k = 0; k < 64; ++k) far_wr8(far_add(next, k), 0xA5);
  kit::KitItem it;
  it.x = 10, it.y = 10, it.w = 100, it.h = 20, it.state = ITEM_S_DRAW;
  g.set_item(it);
  slider_draw(2);
  it.state = 0;
  g.set_item(it);
  slider_draw(2);
  for (uint32_t k = 0; k < 64; ++k) ASSERT_EQ(far_rd8(far_add(next, k)), 0xA5) << k;
  kit::PixelModel m;
  m.sprite(g.slider_frames()[1], 10, 10);
  m.sprite(g.slider_frames()[2], 10, 10);
  m.sprite(g.slider_frames()[4], 19, 10);
  EXPECT_EQ(m.diff(g.back_page()), "");
}

TEST(SliderDraw, BitmapsFrameAndMissingFrames) {
  kit::DialogKitGame g;
  const uint16_t set = ds_rd16(kit::DK_KV_SLIDER_SET);
  EXPECT_EQ(slider_bitmaps(), ds_rd16(static_cast<uint16_t>(set + 14)));
  EXPECT_EQ(slider_set_frame(8), 0);
  EXPECT_EQ(slider_set_frame(-1), 0);
  // A knob frame past the set's end draws nothing and moves nothing.
  kit::plant_slider(0, {.lo = 0, .hi = 10, .range = 10, .target = 5, .drawn = 5});
  kit::plant_slider_look(0, {.track = 9, .second = 40, .knob = 12});
  slider_alloc(0);
  kit::KitItem it;
  it.x = 10, it.y = 10, it.w = 100, it.h = 20, it.state = ITEM_S_DRAW | ITEM_S_RELEASED;
  g.set_item(it);
  EXPECT_EQ(slider_draw(0), 0);
  EXPECT_EQ(kit::PixelModel().diff(g.back_page()), "");
}

TEST(SliderDraw, FrameLabelFromTheStringPool) {
  kit::MsgGame g;
  g.load_pool({{"ZERO", "TIME SCALE"}});
  // The alert font word names the message font; a slider set of two frames.
  ds_wr16(0x3F2E, static_cast<uint16_t>(kit::SP_MSG_FONT_SLOT));
  kit::FrameSpec track{8, 2, kit::Bytes(16, 77)};
  kit::FrameSpec knob{4, 3, kit::Bytes(12, 66)};
  ds_wr16(kit::DK_KV_SLIDER_SET, kit::make_set({track, knob}));
  kit::plant_slider(0, {.lo = 0, .hi = 10, .range = 10, .target = 0, .drawn = 0});
  kit::plant_slider_look(0, {.label = 1, .track = 0, .second = -1, .knob = 1, .label_y = 2, .track_y = 15});
  const uint16_t at = g.f().plant(std::vector<uint8_t>(22, 0));
  kit::FontSpec font;
  font.w = kit::SP_FONT_W, font.h = kit::SP_FONT_H, font.first = kit::SP_FONT_FIRST, font.count = kit::SP_FONT_COUNT;
  for (int c = 0; c < font.count; ++c) {
    kit::Bytes rows;
    for (int r = 0; r < font.h; ++r) rows.push_back(kit::sp_glyph_row(static_cast<uint8_t>(font.first + c), r));
    font.glyphs.push_back(rows);
  }
  for (const int16_t label : {int16_t{1}, int16_t{-1}}) {
    kit::plant_slider_look(0, {.label = label, .track = 0, .second = -1, .knob = 1, .label_y = 2, .track_y = 15});
    kit::dialog_page_reset();
    kit::KitItem it;
    it.x = 100, it.y = 50, it.w = 100, it.h = 30;
    kit::set_kit_item(at, it);
    slider_frame(slider_rec(0));
    kit::PixelModel m;
    if (label == 1)
      m.engrave(font, "TIME SCALE", 193, 177, 192, kit::model_center_x(font, "TIME SCALE", 100, 100), 52);
    m.sprite(track, 100, 65);
    EXPECT_EQ(m.diff(kit::dialog_back_page()), "") << label;
  }
}

}  // namespace

}  // namespace test_flight_slider_draw
