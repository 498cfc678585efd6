// The dialog engine's keyboard focus: activation's focus list and first
// focus, the cyclic up and down steps, the neighbour links, the snap of a
// key to the focusable item under or nearest the pointer, the pointer
// place of an item, and a dialog without focusable items.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/mem.h"
#include "flight/dialog_engine.h"
#include "flight/input_devices.h"
#include "flight/pointer_input.h"
#include "kit/kit_dialogs.h"
#include "kit/kit_seam.h"
#include "kit/kit_synth.h"

namespace test_flight_dialog_focus {

namespace {

using kit::DlgItemSpec;

int16_t rd(uint16_t off) { return static_cast<int16_t>(ds_rd16(off)); }

struct Focus {
  int16_t pos, index, x, y;
  bool operator==(const Focus&) const = default;
};
void PrintTo(const Focus& f, std::ostream* os) { *os << "pos " << f.pos << " item " << f.index << " at " << f.x << "," << f.y; }

// The focus position, the current item and the dialog pointer.
Focus now() { return {rd(KV_FOCUS_POS), rd(KV_CUR_INDEX), rd(KV_DIALOG_PTR_X), rd(KV_DIALOG_PTR_Y)}; }

class DialogFocusTest : public ::testing::Test {
 protected:
  // Item 0 the frame at (100, 50), not focusable; items 1-3 focusable
  // buttons 20 x 10 down a column at frame-relative (10, 10), (10, 30),
  // (10, 50) (centres (120, 65), (120, 85), (120, 105)); item 4 a label.
  far_ptr column(std::array<uint8_t, 4> links1 = {}) {
    items_ = kit::dlg_items({{.x = 100, .y = 50, .w = 100, .h = 100},
                             {.x = 10, .y = 10, .w = 20, .h = 10, .flags = 0x02, .links = links1},
                             {.x = 10, .y = 30, .w = 20, .h = 10, .flags = 0x02},
                             {.x = 10, .y = 50, .w = 20, .h = 10, .flags = 0x02},
                             {.x = 50, .y = 10, .w = 20, .h = 10}});
    dlg_activate(items_, 5);
    return items_;
  }
  kit::SynthFlight f_;
  kit::SeamRecorder rec_;
  far_ptr items_ = 0;
};

TEST_F(DialogFocusTest, ActivationFocusesTheFirstFocusableItem) {
  column();
  EXPECT_EQ(rd(KV_FOCUS_N), 3);
  EXPECT_EQ((std::vector<int16_t>{rd(KV_FOCUS_LIST), rd(KV_FOCUS_LIST + 2), rd(KV_FOCUS_LIST + 4)}),
            (std::vector<int16_t>{1, 2, 3}));
  EXPECT_EQ(now(), (Focus{0, 1, 120, 65}));
  EXPECT_EQ(rd(KV_DLG_ITEM_N), 5);
}

TEST_F(DialogFocusTest, UpAndDownWrapLeftAndRightWithoutLinksStay) {
  column();
  struct Step {
    int16_t dir;
    Focus after;
  };
  const Step steps[] = {
      {DLG_DOWN, {1, 2, 120, 85}}, {DLG_DOWN, {2, 3, 120, 105}}, {DLG_DOWN, {0, 1, 120, 65}},  // wraps to the first
      {DLG_UP, {2, 3, 120, 105}},                                                              // wraps to the last
      {DLG_LEFT, {2, 3, 120, 105}}, {DLG_RIGHT, {2, 3, 120, 105}}, {DLG_UP, {1, 2, 120, 85}},
  };
  for (const Step& s : steps) {
    const Focus before = now();
    EXPECT_EQ(dlg_click(before.x, before.y, s.dir), 0);
    EXPECT_EQ(now(), s.after) << "direction " << s.dir;
  }
}

TEST_F(DialogFocusTest, AKeyAwayFromEveryItemOnlyBringsThePointerToTheNearest) {
  column();
  // (0, 75) is 130 from item 1's centre (120 + 10) and from item 2's (120 + 10): the first wins.
  EXPECT_EQ(dlg_click(0, 75, DLG_DOWN), 0);
  EXPECT_EQ(now(), (Focus{0, 1, 120, 65}));
  EXPECT_EQ(dlg_click(119, 200, DLG_UP), 0);  // nearest: item 3
  EXPECT_EQ(now(), (Focus{2, 3, 120, 105}));
  // Inside item 2 (and the frame): it takes the focus, then the key steps on.
  EXPECT_EQ(dlg_click(112, 82, DLG_DOWN), 0);
  EXPECT_EQ(now(), (Focus{2, 3, 120, 105}));
  EXPECT_EQ(rd(KV_FOCUS_PT_X), 112);
  EXPECT_EQ(rd(KV_FOCUS_PT_Y), 82);
}

TEST_F(DialogFocusTest, LinksLeadWithoutMovingTheFocusPosition) {
  // Item 1: right to item 4 (a label), down to item 3, left to 9 (past the
  // dialog's five items: no link), up to 0 (none).
  column({9, 4, 0, 3});
  EXPECT_EQ(dlg_click(120, 65, DLG_RIGHT), 0);
  EXPECT_EQ(now(), (Focus{0, 4, 160, 65}));
  column({9, 4, 0, 3});
  EXPECT_EQ(dlg_click(120, 65, DLG_DOWN), 0);
  EXPECT_EQ(now(), (Focus{0, 3, 120, 105}));
  // The next key snaps the position to the item under the pointer.
  EXPECT_EQ(dlg_click(120, 105, DLG_UP), 0);
  EXPECT_EQ(now(), (Focus{1, 2, 120, 85}));
  column({9, 4, 0, 3});
  EXPECT_EQ(dlg_click(120, 65, DLG_LEFT), 0);
  EXPECT_EQ(now(), (Focus{0, 1, 120, 65}));
}

TEST_F(DialogFocusTest, PointerPlaceOfAnItemAndSelect) {
  // Flag 04h: x is the parameter + 3 (not moved by the origin); y the centre.
  items_ = kit::dlg_items({{.x = 100, .y = 50, .w = 100, .h = 100},
                           {.x = 10, .y = 10, .w = 80, .h = 11, .flags = 0x06, .param = 140}});
  dlg_activate(items_, 2);
  EXPECT_EQ(now(), (Focus{0, 1, 143, 65}));
  dlg_select(0);
  EXPECT_EQ(now(), (Focus{0, 0, 150, 100}));
}

TEST_F(DialogFocusTest, PanelClickSoundsAndNavigatesOnClickCodes) {
  column();
  const uint16_t ptr = f_.plant(std::vector<uint8_t>(POINTER_REC_BYTES));
  for (const int16_t code : {int16_t{0}, int16_t{5}, int16_t{4}}) {
    ds_wr16(static_cast<uint16_t>(ptr + PTR_X), 120);
    ds_wr16(static_cast<uint16_t>(ptr + PTR_Y), 65);
    ds_wr16(static_cast<uint16_t>(ptr + PTR_CLICK), static_cast<uint16_t>(code));
    rec_.clear();
    panel_click(ptr);
    EXPECT_EQ(rec_.of("sx_play").size(), code == 4 ? 1u : 0u) << code;
  }
  EXPECT_EQ(now(), (Focus{1, 2, 120, 85}));
}

TEST_F(DialogFocusTest, WithoutFocusableItemsNavigationDoesNothing) {
  // The DOS engine divided by the number of focusable items here.
  items_ = kit::dlg_items({{.x = 0, .y = 0, .w = 320, .h = 200}, {.x = 10, .y = 10, .w = 20, .h = 10}});
  ds_wr16(KV_DIALOG_PTR_X, 7);
  ds_wr16(KV_DIALOG_PTR_Y, 8);
  dlg_activate(items_, 2);
  EXPECT_EQ(rd(KV_FOCUS_N), 0);
  EXPECT_EQ(rd(KV_FOCUS_POS), -1);
  for (const int16_t d : {DLG_LEFT, DLG_RIGHT, DLG_UP, DLG_DOWN}) EXPECT_EQ(dlg_click(15, 15, d), 0);
  EXPECT_EQ(focus_move(), 0);
  focus_draw(1, 2, 1);
  EXPECT_EQ(rd(KV_FOCUS_POS), -1);
  EXPECT_EQ(rd(KV_DIALOG_PTR_X), 7);
  EXPECT_EQ(rd(KV_DIALOG_PTR_Y), 8);
}

}  // namespace

}  // namespace test_flight_dialog_focus
