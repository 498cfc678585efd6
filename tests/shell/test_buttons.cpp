// Buttons and diamonds against the kit's model: raised or pressed by the
// event word, the click's result and sound, the small button's frame and
// the diamond's label offset.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/codeptr.h"
#include "core/mem.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_dialog_pixels.h"
#include "kit/kit_shell.h"
#include "kit/kit_shell_buttons.h"
#include "kit/kit_shell_model.h"
#include "shell/buttons.h"

namespace test_shell_buttons {

namespace {

using kit::ShellModel;
using kit::ShellRect;

// The hotspot state the callbacks read, as the hotspot description gives it.
constexpr uint16_t RECT_X = 0x5FDA, RECT_Y = 0x5FD8, RECT_W = 0x5FD6, RECT_H = 0x5FD4;
constexpr uint16_t EVENT = 0x5FDC, LOADED_ENTRY = 0x5FE0;
constexpr uint16_t FONT_BUTTON = 0x421C, FONT_SMALL = 0x421E;

// Every test follows one pattern: reset the page, plant the hotspot cells, take a model of the
// page, call the drawing code, paint the same thing on the model and compare pixels.
struct Buttons : ::testing::Test {
  kit::ShellRig rig;
  // Built from rig.lm(), so it has to stay declared after rig, because members initialise in
  // declaration order.
  kit::ShellLook look{rig.lm()};
  Buttons() { kit::dialog_page_reset(); }

  // Three characters of the font as a label.
  std::string label_of(uint16_t font_word) const {
    // The codes come from the font itself, so the label suits either font: a first code of 32
    // would give 33, 34 and 35.
    const kit::FontSpec& f = look.font(font_word);
    return {static_cast<char>(f.first + 1), static_cast<char>(f.first + 2), static_cast<char>(f.first + 3)};
  }
  // Entry r loaded with the label, word +16 and event word.
  void load(ShellRect r, const std::string& label, uint16_t event, uint16_t word16 = 0) {
    // The callbacks are called directly, with no hotspot loop to fill their state, so the
    // rectangle goes both into the entry and into the cells.
    kit::HotspotSpec e;
    e.x = static_cast<int16_t>(r.x);
    e.y = static_cast<int16_t>(r.y);
    e.w = static_cast<int16_t>(r.w);
    e.h = static_cast<int16_t>(r.h);
    e.label_text = label;
    e.word16 = word16;
    ds_wr32(LOADED_ENTRY, rig.hotspot_table({e}));
    ds_wr16(RECT_X, static_cast<uint16_t>(r.x));
    ds_wr16(RECT_Y, static_cast<uint16_t>(r.y));
    ds_wr16(RECT_W, static_cast<uint16_t>(r.w));
    ds_wr16(RECT_H, static_cast<uint16_t>(r.h));
    ds_wr16(EVENT, event);
  }
  // Starts from what the back page holds at the moment of the call. Take it after the page reset
  // and before the drawing call, or the pixels under test would already be in the expected
  // picture.
  static ShellModel model() { return ShellModel(kit::dialog_back_page()); }

  void paint_button(ShellModel& m, ShellRect r, int single, bool up, uint16_t font_word, const std::string& label,
                    int dy) const {
    kit::shell_button(m, r, single, up, look.font(font_word), label, dy);
  }
  void paint_diamond(ShellModel& m, ShellRect r, bool up, const std::string& label, int offset) const {
    kit::shell_diamond(m, r, up, look.font(FONT_BUTTON), label, offset);
  }
};

constexpr ShellRect BTN{40, 50, 80, 20};
// The odd size gives a true middle: 100 + 10 = 110, with the last pixel at 120.
constexpr ShellRect DIAMOND{100, 100, 21, 21};

// btn_cb draws from the event word alone and answers only a click.
TEST_F(Buttons, BtnCbDrawsByTheEventWordAndAnswersAClick) {
  struct Case {
    uint16_t event;
    bool up;
    int16_t result;
  };
  const std::string label = label_of(FONT_BUTTON);
  // Bit 4 or bit 8 draws the button pressed (5 = 4 + 1, 9 = 8 + 1, 72 = 64 + 8) and bit 16 is the
  // click (17 = 16 + 1). 34 = 32 + 2 has none of these, so it stays raised and answers 0.
  for (const Case c : {Case{5, false, 0}, Case{9, false, 0}, Case{1, true, 0}, Case{17, true, 1}, Case{34, true, 0},
                       Case{2, true, 0}, Case{64 | 8, false, 0}}) {
    kit::dialog_page_reset();
    rig.sounds.clear();
    load(BTN, label, c.event);
    ShellModel m = model();
    EXPECT_EQ(btn_cb(), c.result) << c.event;
    // A pressed button has its label one row lower, 6 instead of 5.
    paint_button(m, BTN, 0, c.up, FONT_BUTTON, label, c.up ? 5 : 6);
    EXPECT_EQ(m.diff(kit::dialog_back_page()), "") << c.event;
    EXPECT_EQ(rig.sounds, c.result ? std::vector<std::string>{"play 24"} : std::vector<std::string>{}) << c.event;
  }
}

TEST_F(Buttons, EachKindHasItsFontGrooveAndLabelRow) {
  struct Case {
    const char* what;
    void (*draw)();
    uint16_t font;
    int single;
    bool up;
    int dy;
  };
  const std::vector<Case> cases = {
      {"push up", draw_button_up, FONT_BUTTON, 0, true, 5},
      {"push down", draw_button_down, FONT_BUTTON, 0, false, 6},
      {"small up", draw_small_button_up, FONT_SMALL, 1, true, 4},
      {"small down", draw_small_button_down, FONT_SMALL, 1, false, 5},
      {"list up", draw_list_button_up, FONT_BUTTON, 0, true, 4},
      {"list down", draw_list_button_down, FONT_BUTTON, 0, false, 5},
  };
  for (const Case& c : cases) {
    kit::dialog_page_reset();
    const std::string label = label_of(c.font);
    // Event 0 will do for all six, since each function fixes its own raised or pressed look.
    load(BTN, label, 0);
    ShellModel m = model();
    c.draw();
    paint_button(m, BTN, c.single, c.up, c.font, label, c.dy);
    EXPECT_EQ(m.diff(kit::dialog_back_page()), "") << c.what;
  }
}

TEST_F(Buttons, SmallButtonFramedTwoPixelsOutsideKeepsItsRectangle) {
  const std::string label = label_of(FONT_SMALL);
  load(BTN, label, 16);
  ShellModel m = model();
  EXPECT_EQ(btn_small_cb(1), 1);
  // Two pixels more on each side: 40,50 80x20 becomes 38,48 84x24.
  const ShellRect g{BTN.x - 2, BTN.y - 2, BTN.w + 4, BTN.h + 4};
  // The frame lies just outside g, on columns 37 and 122 and rows 48 and 72. The sides start a row
  // below the top line, which keeps its corners, and the bottom line comes last because it
  // overwrites the ends of the sides.
  m.line(0xC2, g.x - 1, g.y, g.x + g.w, g.y);
  m.line(0xBF, g.x - 1, g.y + 1, g.x - 1, g.y + g.h);
  m.line(0xBF, g.x + g.w, g.y + 1, g.x + g.w, g.y + g.h);
  m.line(0xC0, g.x - 1, g.y + g.h, g.x + g.w, g.y + g.h);
  paint_button(m, BTN, 1, true, FONT_SMALL, label, 4);
  EXPECT_EQ(m.diff(kit::dialog_back_page()), "");
  // The cells must hold the button's own rectangle again, x 40 and width 80, not the widened 38
  // and 84.
  EXPECT_EQ(static_cast<int16_t>(ds_rd16(RECT_X)), BTN.x);
  EXPECT_EQ(static_cast<int16_t>(ds_rd16(RECT_W)), BTN.w);
  EXPECT_EQ(rig.sounds, std::vector<std::string>{"play 24"});
}

TEST_F(Buttons, DiamondPressedOrRaisedWithItsLabelShiftedByTheLowBitsOfWord16) {
  struct Case {
    uint16_t event, word16;
    bool up;
    int offset;
    int16_t result;
  };
  const std::string label = label_of(FONT_BUTTON);
  // Only the low two bits of word +16 count: 7 is binary 111 and shifts the label by 3.
  for (const Case c : {Case{5, 0, false, 0, 0}, Case{1, 0, true, 0, 0}, Case{17, 1, true, 1, 1},
                       Case{34, 7, true, 3, 0}, Case{9, 7, false, 3, 0}}) {
    kit::dialog_page_reset();
    rig.sounds.clear();
    load(DIAMOND, label, c.event, c.word16);
    ShellModel m = model();
    EXPECT_EQ(diamond_cb(), c.result) << c.event;
    paint_diamond(m, DIAMOND, c.up, label, c.offset);
    EXPECT_EQ(m.diff(kit::dialog_back_page()), "") << c.event << " " << c.word16;
    // The result doubles as the expected number of sounds: one for a click, none otherwise.
    EXPECT_EQ(rig.sounds.size(), static_cast<size_t>(c.result)) << c.event;
  }
  // The vertices are left in the cells: top, right, bottom, left.
  const int16_t ys[4] = {100, 110, 120, 110}, xs[4] = {110, 120, 110, 100};
  // Left by the last case, though every case uses the same rectangle. The cells are 16-bit words,
  // hence the step of 2.
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(LM_DIAMOND_YS + 2 * k))), ys[k]) << k;
    EXPECT_EQ(static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(LM_DIAMOND_XS + 2 * k))), xs[k]) << k;
  }
}

// The entry is built by hand because load() always sets a label. The expected picture is the
// groove and the face alone.
TEST_F(Buttons, ANullLabelDrawsNoText) {
  kit::HotspotSpec e;
  e.x = BTN.x;
  e.y = BTN.y;
  e.w = BTN.w;
  e.h = BTN.h;
  ds_wr32(LOADED_ENTRY, rig.hotspot_table({e}));
  ds_wr16(RECT_X, static_cast<uint16_t>(BTN.x));
  ds_wr16(RECT_Y, static_cast<uint16_t>(BTN.y));
  ds_wr16(RECT_W, static_cast<uint16_t>(BTN.w));
  ds_wr16(RECT_H, static_cast<uint16_t>(BTN.h));
  ShellModel m = model();
  draw_button_up();
  m.groove(BTN, 0);
  kit::model_button_face(m, {BTN.x, BTN.y, BTN.w, BTN.h}, 1);
  EXPECT_EQ(m.diff(kit::dialog_back_page()), "");
}

TEST_F(Buttons, CodePointersReachTheCallbacks) {
  // Event 16 makes either callback answer 1, so the result shows that the call reached it.
  load(BTN, label_of(FONT_BUTTON), 16);
  EXPECT_EQ(codeptr_call(codeptr_far(0x2C111A0E)), 1u);
  load(DIAMOND, label_of(FONT_BUTTON), 16);
  EXPECT_EQ(codeptr_call(codeptr_far(0x2C111BB5)), 1u);
  // These addresses are only looked up, not called, so a pass proves registration and not which
  // function is behind each one.
  for (uint32_t a : {0x2C111377u, 0x2C1113D1u, 0x2C111575u, 0x2C1115D4u, 0x2C111871u, 0x2C1118D0u, 0x2C111B65u,
                     0x2C111B8Du})
    EXPECT_TRUE(codeptr_known(codeptr_far(a))) << std::hex << a;
}

}  // namespace

}  // namespace test_shell_buttons
