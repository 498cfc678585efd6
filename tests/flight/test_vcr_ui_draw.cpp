// The tape player panel's drawing callbacks against the pixel model of the
// dialog kit: the clock's characters at their offsets, the mode lamp in
// its states, the panel's background with its title shadow, and the
// engraved tape title.
#include <gtest/gtest.h>

#include <string>

#include "core/codeptr.h"
#include "core/mem.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_dialog_pixels.h"

namespace test_flight_vcr_ui_draw {

namespace {

using kit::ModelRect;
using kit::PixelModel;

// Data segment offsets of the texts the callbacks read: the clock's characters, the table of their
// x offsets, one byte each, the two lamp labels and the tape title.
constexpr uint16_t CLOCK_AT = 0x0ACB, CLOCK_X_AT = 0x0AD4, LAMP0_AT = 0x0B0A, LAMP1_AT = 0x0B0C, TITLE_AT = 0x4EC8;
constexpr uint32_t CB_TIME = 0x5EA5'0123, CB_LAMP = 0x5EA5'017F, CB_FRAME = 0x5EA5'047A, CB_TITLE = 0x5EA5'07DF;

// The loop runs one step past the text to write the terminating zero.
void put(uint16_t at, const std::string& s) {
  for (size_t i = 0; i <= s.size(); ++i)
    ds_wr8(static_cast<uint16_t>(at + i), i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
}

// The panel's items are drawn outside a poll: state "draw" only.
constexpr uint16_t PANEL_ITEM_STATE = 0x40;

// Turns the file address into a far pointer and calls it. The callbacks take no arguments here, so
// the item has to be set with set_item first.
void call(uint32_t cb) { codeptr_call(codeptr_far(cb)); }

}  // namespace

TEST(VcrPanelDraw, ClockCharactersAtTheirOffsets) {
  kit::DialogKitGame g;
  g.reset_page();
  drv_wr8(DRV_TEXT_FLAGS, 1);  // glyph pixels only
  put(CLOCK_AT, "01:23:45");
  // Uneven steps, so spacing the characters by a fixed width would not match the model.
  const int offsets[8] = {0, 9, 17, 22, 31, 39, 44, 53};
  for (uint16_t i = 0; i < 8; ++i) ds_wr8(static_cast<uint16_t>(CLOCK_X_AT + i), static_cast<uint8_t>(offsets[i]));
  const ModelRect r{40, 150, 70, 12};
  g.set_item(kit::item_at(r, 0, PANEL_ITEM_STATE));
  call(CB_TIME);
  PixelModel m;
  const std::string text = "01:23:45";
  // The model draws each character by itself at the item's x plus its offset; the last one lands
  // at 40 + 53 = 93.
  for (int i = 0; i < 8; ++i) m.text(g.font(0), text.substr(static_cast<size_t>(i), 1), r.x + offsets[i], r.y, 204);
  // An empty difference means the back page and the model agree.
  EXPECT_EQ(m.diff(g.back_page()), "");
}

TEST(VcrPanelDraw, LampInItsStates) {
  kit::DialogKitGame g;
  put(LAMP0_AT, "P");
  put(LAMP1_AT, "F");
  const ModelRect r{100, 160, 30, 14};
  struct Case {
    uint16_t state;
    const char* label;
    int colour;
  };
  // States 0 and 1 each show a label in their own colour, 2 leaves the inset box empty, and 3
  // fills it instead of writing a label.
  for (const Case c : {Case{0, "P", 143}, Case{1, "F", 207}, Case{2, nullptr, 0}, Case{3, nullptr, 0}}) {
    g.reset_page();
    drv_wr8(DRV_TEXT_FLAGS, 1);
    g.set_item(kit::item_at(r, 0, PANEL_ITEM_STATE, c.state));
    call(CB_LAMP);
    PixelModel m;
    kit::model_inset_box(m, r);
    if (c.label != nullptr)
      m.text(g.font(0), c.label, kit::model_center_x(g.font(0), c.label, r.x, r.w), r.y + 1, c.colour);
    // The fill keeps 3 pixels clear on each side, so the 30 by 14 box at 100,160 gets a 24 by 8
    // block at 103,163.
    if (c.state == 3) m.fill(207, r.x + 3, r.y + 3, r.w - 6, r.h - 6);
    EXPECT_EQ(m.diff(g.back_page()), "") << c.state;
  }
}

TEST(VcrPanelDraw, BackgroundShadowAndTitle) {
  kit::DialogKitGame g;
  const ModelRect r{0, 121, 320, 79};
  const uint16_t label = g.str("PLAYER");
  g.reset_page();
  // The frame callback takes its text from the item's label, so the string's offset is passed
  // here. The title callback below reads its own fixed buffer and gets a label of 0.
  g.set_item(kit::item_at(r, label, PANEL_ITEM_STATE));
  call(CB_FRAME);
  PixelModel m;
  m.fill(184, r.x, r.y, r.w, r.h);
  m.engrave(g.font(1), "PLAYER", 199, 179, 192, kit::model_center_x(g.font(1), "PLAYER", r.x, r.w), r.y + 1);
  EXPECT_EQ(m.diff(g.back_page()), "");

  put(TITLE_AT, "MYTAPE");
  const ModelRect t{120, 130, 80, 10};
  g.reset_page();
  g.set_item(kit::item_at(t, 0, PANEL_ITEM_STATE));
  call(CB_TITLE);
  PixelModel mt;
  // Same engraving as the panel's heading but with other colours, centred in the narrower title
  // item.
  mt.engrave(g.font(1), "MYTAPE", 193, 177, 192, kit::model_center_x(g.font(1), "MYTAPE", t.x, t.w), t.y + 1);
  EXPECT_EQ(mt.diff(g.back_page()), "");
}

}  // namespace test_flight_vcr_ui_draw
