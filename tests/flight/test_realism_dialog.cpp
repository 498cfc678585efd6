// The in-flight realism dialog: the option buttons (flip, lock, option 0,
// the alternate colours of a fixed option), the graded buttons and their
// labels, preset, restore and accept, the opening's uncredited marks, the
// title with the percent, the panel's drawings against the drawing rules,
// the modal run's result and after-effects, and the whole dialog driven by
// a scripted pointer through the dialog engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/codeptr.h"
#include "core/mem.h"
#include "flight/dialog_kit.h"
#include "flight/realism.h"
#include "flight/vcr_trace.h"
#include "gfx/gfx_driver.h"
#include "gfx/pages.h"
#include "kit/kit.h"
#include "kit/kit_dialog_pixels.h"
#include "kit/kit_dialogs.h"
#include "kit/kit_pages.h"
#include "kit/kit_realism.h"
#include "kit/kit_seam.h"
#include "kit/kit_str_pool.h"
#include "kit/kit_view_input.h"

namespace test_flight_realism_dialog {

namespace {

using kit::RlOpts;

constexpr RlOpts ALL_ON = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 1, 1, 1, 1};
constexpr RlOpts WEIGHTS = {5, 5, 5, 5, 5, 5, 5, 10, 5, 5, 8, 8, 5, 5, 5, 5};
constexpr RlOpts ONES = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
// The engine's cells (KV offsets) and the item fields.
constexpr uint16_t CUR_RECT_H = 0x3BC3, CUR_RECT_W = 0x3BC5, CUR_RECT_Y = 0x3BC7, CUR_RECT_X = 0x3BC9;
constexpr uint16_t CUR_STATE = 0x3BCB, CUR_INDEX = 0x3BCD, CUR_ITEM = 0x3BCF, DLG_RESULT = 0x3BC1;
constexpr uint16_t PARAM = 14, EXTRA = 16;
constexpr uint16_t RELEASED = 0x11, PRESSED = 0x05;

RlOpts with(RlOpts o, int i, int8_t v) {
  o[static_cast<size_t>(i)] = v;
  return o;
}
int16_t item_i16(int i, uint16_t off) { return static_cast<int16_t>(kit::rl_item_word(i, off)); }
int16_t result() { return static_cast<int16_t>(ds_rd16(DLG_RESULT)); }

struct Rect {
  int x, y, w, h;
};
// Item i's rectangle on screen (item 0 absolute, the others from it).
Rect screen_rect(int i) {
  const int ox = i == 0 ? 0 : item_i16(0, 0), oy = i == 0 ? 0 : item_i16(0, 2);
  return {ox + item_i16(i, 0), oy + item_i16(i, 2), item_i16(i, 4), item_i16(i, 6)};
}

// Item i of the realism dialog as the engine makes it current for a
// callback, with that state.
void make_current(int i, uint16_t state) {
  const Rect r = screen_rect(i);
  ds_wr32(CUR_ITEM, kit::rl_item(i));
  ds_wr16(CUR_INDEX, static_cast<uint16_t>(i));
  ds_wr16(CUR_RECT_X, static_cast<uint16_t>(r.x));
  ds_wr16(CUR_RECT_Y, static_cast<uint16_t>(r.y));
  ds_wr16(CUR_RECT_W, static_cast<uint16_t>(r.w));
  ds_wr16(CUR_RECT_H, static_cast<uint16_t>(r.h));
  ds_wr16(CUR_STATE, state);
  ds_wr16(DLG_RESULT, 0);
}

// Every pixel outside the rectangle is left out of a comparison.
void only_inside(kit::PixelModel& m, Rect r) {
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      if (x < r.x || x >= r.x + r.w || y < r.y || y >= r.y + r.h)
        m.px[static_cast<size_t>(y * 320 + x)] = kit::DONT_CARE;
}

class RealismDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::plant_realism_items(kit::realism_layout());
    state_ = {.block = ALL_ON, .credited = ALL_ON, .fixed = {}, .locked = {}, .weights = WEIGHTS, .grace = 0};
    kit::plant_realism(state_);
    ds_wr16(kit::RL_CUR_VIEW_AT, 1);
    g_.reset_page();
  }
  // Runs a callback of item i with the state; the page is reset first.
  void run(int i, uint16_t state, int16_t (*cb)()) {
    make_current(i, state);
    cb();
  }
  RlOpts block() const { return kit::rl_read(kit::RL_BLOCK_AT); }

  kit::DialogKitGame g_;
  kit::SeamRecorder rec_;
  kit::RealismState state_;
};

}  // namespace

TEST_F(RealismDialogTest, ToggleFlipsAnUnlockedOptionAndMarksItsStateItem) {
  struct Row {
    const char* what;
    uint16_t option;
    int8_t before;
    bool locked;
    uint16_t state;
    int8_t after;
    int16_t result;
  } rows[] = {
      {"on to off", 2, 1, false, RELEASED, 0, 0},
      {"any non-zero is on", 2, -3, false, RELEASED, 0, 0},
      {"off to on", 5, 0, false, RELEASED, 1, 0},
      {"option 0 asks to be shown", 0, 0, false, RELEASED, 1, 14},
      {"locked: nothing flips", 6, 0, true, RELEASED, 0, 0},
      {"a press alone changes nothing", 2, 1, false, PRESSED, 1, 0},
  };
  for (const Row& r : rows) {
    kit::plant_realism_items(kit::realism_layout());
    kit::plant_realism({.block = with(ALL_ON, r.option, r.before), .credited = {}, .fixed = {},
                        .locked = r.locked ? with({}, r.option, 1) : RlOpts{}, .weights = WEIGHTS, .grace = 0});
    const int button = kit::rl_button_of(r.option), state_item = button + 12;
    kit::plant_realism_items([&] {
      auto items = kit::realism_layout();
      items[static_cast<size_t>(state_item)].extra = 7;
      return items;
    }());
    run(button, r.state, &realism_toggle);
    EXPECT_EQ(block()[r.option], r.after) << r.what;
    EXPECT_EQ(result(), r.result) << r.what;
    const bool clicked = r.state == RELEASED, flipped = clicked && !r.locked;
    EXPECT_EQ(kit::rl_item_word(state_item, EXTRA), flipped ? r.after : 7) << r.what;
    EXPECT_EQ(kit::rl_item_mask(state_item), clicked ? 0x43 : 0x40) << r.what;
    EXPECT_EQ(kit::rl_item_mask(30), flipped ? 0x43 : 0x40) << r.what;
  }
}

// A fixed option's button takes the alternate colours (the bitmap button)
// unless its word says plain; every other one is the closed-groove button.
TEST_F(RealismDialogTest, ToggleDrawsFixedOptionsInTheAlternateColours) {
  struct Row {
    const char* what;
    bool fixed, plain;
    int16_t (*look)();
  } rows[] = {
      {"fixed", true, false, [] { return button_bitmap(); }},
      {"fixed but plain", true, true, [] { return button_press(0); }},
      {"not fixed", false, false, [] { return button_press(0); }},
  };
  const int button = kit::rl_button_of(4);
  const uint16_t label = g_.str("FUEL");
  for (const Row& r : rows) {
    for (const uint16_t state : {uint16_t{0x40}, uint16_t{0x09}}) {
      auto items = kit::realism_layout();
      items[static_cast<size_t>(button)].extra = static_cast<uint16_t>(4 | (r.plain ? 0x8000 : 0));
      items[static_cast<size_t>(button)].param = static_cast<int16_t>(label);  // the looks differ in its colours
      kit::plant_realism_items(items);
      kit::plant_realism({.block = ALL_ON, .credited = {}, .fixed = r.fixed ? with({}, 4, 1) : RlOpts{}, .locked = {},
                          .weights = WEIGHTS, .grace = 0});
      g_.reset_page();
      run(button, state, r.look);
      const std::vector<uint8_t> want = g_.back_page();
      g_.reset_page();
      run(button, state, &realism_toggle);
      EXPECT_TRUE(g_.back_page() == want) << r.what << " state " << state;
      // The uncalled preset-like button draws the same and answers the
      // released-inside bit.
      g_.reset_page();
      make_current(button, state);
      EXPECT_EQ(realism_preset_cb(kit::rl_item_word(button, EXTRA)), 0);
      EXPECT_TRUE(g_.back_page() == want) << r.what << " state " << state;
    }
  }
}

TEST_F(RealismDialogTest, GradedButtonsCycleAndSetTheirLabels) {
  for (const int8_t v : {int8_t{0}, int8_t{1}, int8_t{2}}) {
    kit::plant_realism_items(kit::realism_layout());
    kit::plant_realism({.block = with(with(ALL_ON, 10, v), 11, static_cast<int8_t>((v + 1) % 3)), .credited = {},
                        .fixed = {}, .locked = {}, .weights = WEIGHTS, .grace = 0});
    run(kit::RL_ITEM_CYCLE_COMBAT, RELEASED, &realism_cycle_combat);
    const int8_t combat = static_cast<int8_t>((v + 1) % 3), fm = static_cast<int8_t>((v + 1) % 3);
    EXPECT_EQ(block()[10], combat);
    EXPECT_EQ(block()[11], fm);
    EXPECT_EQ(item_i16(28, PARAM), 76 + combat);
    EXPECT_EQ(item_i16(29, PARAM), 73 + fm);
    for (int i : {28, 29, 30}) EXPECT_EQ(kit::rl_item_mask(i), 0x43) << i;
    run(kit::RL_ITEM_CYCLE_FM, RELEASED, &realism_cycle_fm);
    EXPECT_EQ(block()[11], static_cast<int8_t>((fm + 1) % 3));
    EXPECT_EQ(item_i16(29, PARAM), 73 + (fm + 1) % 3);
    EXPECT_EQ(block()[10], combat);
  }
  // A press alone changes nothing.
  const RlOpts before = block();
  run(kit::RL_ITEM_CYCLE_FM, PRESSED, &realism_cycle_fm);
  EXPECT_EQ(block(), before);
}

TEST_F(RealismDialogTest, PresetKeepsLockedOptionsAndRestoreTakesBackTheOpening) {
  const RlOpts preset = {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1};
  kit::plant_realism_preset(0, ONES);
  kit::plant_realism_preset(kit::RL_PRESET_ROW, preset);
  kit::plant_realism_preset(2, ONES);
  for (const int16_t view : {int16_t{0}, int16_t{3}}) {
    kit::plant_realism({.block = ALL_ON, .credited = {}, .fixed = {}, .locked = with({}, 6, 1), .weights = WEIGHTS,
                        .grace = 0});
    ds_wr16(kit::RL_CUR_VIEW_AT, static_cast<uint16_t>(view));
    realism_open();
    run(kit::RL_ITEM_PRESET, RELEASED, &realism_preset);
    EXPECT_EQ(block(), with(preset, 6, 1)) << view;
    EXPECT_EQ(result(), view == 0 ? 14 : 0);
    // The state items follow the new options.
    for (int k = 0; k < 10; ++k)
      EXPECT_EQ(kit::rl_item_word(18 + k, EXTRA), block()[kit::RL_BUTTON_OPTIONS[static_cast<size_t>(k)]] != 0 ? 1 : 0)
          << k;
    run(kit::RL_ITEM_RESTORE, RELEASED, &realism_restore);
    EXPECT_EQ(block(), ALL_ON);
    EXPECT_EQ(result(), view == 0 ? 14 : 0);
    EXPECT_EQ(kit::rl_item_word(18 + 1, EXTRA), 1);
    // Pressed only: neither does anything.
    run(kit::RL_ITEM_PRESET, PRESSED, &realism_preset);
    EXPECT_EQ(block(), ALL_ON);
    EXPECT_EQ(result(), 0);
  }
  run(kit::RL_ITEM_ACCEPT, PRESSED, &realism_accept);
  EXPECT_EQ(result(), 0);
  run(kit::RL_ITEM_ACCEPT, RELEASED, &realism_accept);
  EXPECT_EQ(result(), 9);
}

TEST_F(RealismDialogTest, OpeningKeepsTheBlockAndMarksUncreditedOptions) {
  auto items = kit::realism_layout();
  items[static_cast<size_t>(kit::rl_button_of(1))].extra = 1 | 0x2000;  // a stale mark is cleared
  const RlOpts credited = with(with(ALL_ON, 3, 0), 12, 0);
  const RlOpts block = with(ALL_ON, 9, 0);
  for (const int32_t grace : {0, 100}) {
    kit::plant_realism_items(items);
    kit::plant_realism({.block = block, .credited = credited, .fixed = {}, .locked = {}, .weights = WEIGHTS,
                        .grace = grace});
    realism_open();
    EXPECT_EQ(kit::rl_read(kit::RL_OPENED_AT), block);
    for (size_t k = 0; k < kit::RL_BUTTON_OPTIONS.size(); ++k) {
      const uint16_t o = kit::RL_BUTTON_OPTIONS[k];
      const bool marked = grace == 0 && credited[o] == 0;
      EXPECT_EQ(kit::rl_item_word(static_cast<int>(k) + 6, EXTRA), o | (marked ? 0x2000 : 0)) << o;
    }
    // State items of buttons 6-15 here (those of 6-16 are set), masks 43h.
    for (int k = 0; k < 10; ++k) {
      EXPECT_EQ(kit::rl_item_word(18 + k, EXTRA), block[kit::RL_BUTTON_OPTIONS[static_cast<size_t>(k)]] != 0 ? 1 : 0);
      EXPECT_EQ(kit::rl_item_mask(18 + k), 0x43);
    }
    EXPECT_EQ(item_i16(28, PARAM), 78);
    EXPECT_EQ(item_i16(29, PARAM), 75);
  }
}

// The title: the percent's decimal text drawn as the kit's title, then the
// parameter word -1.
TEST_F(RealismDialogTest, TitleShowsThePercent) {
  rec_.result("kv_realism_percent", 57);
  const Rect r = screen_rect(kit::RL_ITEM_TITLE);
  ds_wr8(0x0646, 203);  // the title colour
  ds_wr16(0x0648, 0);   // the alert font
  run(kit::RL_ITEM_TITLE, 0x40, &realism_title);
  EXPECT_EQ(item_i16(kit::RL_ITEM_TITLE, PARAM), -1);
  EXPECT_EQ(kit::rl_item_mask(kit::RL_ITEM_TITLE), 0x40);
  kit::PixelModel m;
  kit::model_inset_box(m, {r.x, r.y, r.w, r.h});
  m.text(g_.font(1), "57", kit::model_center_x(g_.font(1), "57", r.x, r.w), r.y + 3, 203);
  EXPECT_EQ("", m.diff(g_.back_page()));
}

TEST_F(RealismDialogTest, OptionsPanelByItsLineRules) {
  run(2, 0x40, &realism_bar);
  const Rect it = screen_rect(2);
  const int x = it.x, y = it.y, w = it.w, h = it.h, b = y + h, rt = x + w;
  kit::PixelModel m;
  m.fill(184, x + 2, y + 2, w - 3, h - 33);
  m.fill(184, x + 13, b - 32, w - 25, 31);
  const int lines[][5] = {
      {194, x, y, rt, y},
      {181, x + 1, y + 1, rt - 1, y + 1},
      {192, x, y + 1, x, b - 31},
      {192, rt, y + 1, rt, b - 31},
      {192, x + 11, b - 30, x + 11, b},
      {192, rt - 11, b - 30, rt - 11, b},
      {191, x + 1, y + 2, x + 1, b - 31},
      {191, rt - 1, y + 2, rt - 1, b - 31},
      {191, x + 12, b - 30, x + 12, b},
      {191, rt - 12, b - 30, rt - 12, b},
      {196, x + 11, b, rt - 11, b},
      {196, x, b - 29, x + 10, b - 29},
      {196, rt - 10, b - 29, rt, b - 29},
      {193, x + 11, b - 1, rt - 11, b - 1},
      {193, x, b - 30, x + 11, b - 30},
      {193, rt - 11, b - 30, rt, b - 30},
      {192, x + 11, b - 2, rt - 11, b - 2},
      {192, x + 2, b - 31, x + 12, b - 31},
      {192, rt - 12, b - 31, rt - 2, b - 31},
  };
  for (const auto& l : lines) m.line(l[0], l[1], l[2], l[3], l[4]);
  EXPECT_EQ("", m.diff(g_.back_page()));
  // cur_rect is the item's again.
  EXPECT_EQ((std::vector<int>{static_cast<int16_t>(ds_rd16(CUR_RECT_X)), static_cast<int16_t>(ds_rd16(CUR_RECT_Y)),
                              static_cast<int16_t>(ds_rd16(CUR_RECT_W)), static_cast<int16_t>(ds_rd16(CUR_RECT_H))}),
            (std::vector<int>{x, y, w, h}));
}

TEST_F(RealismDialogTest, StateFramesAndRivetColumns) {
  // A state item: an inset box, the slider frame 7 when on; mask 40h after.
  for (const uint16_t on : {uint16_t{0}, uint16_t{1}}) {
    auto items = kit::realism_layout();
    items[18].extra = on;
    items[18].mask = 0x43;
    kit::plant_realism_items(items);
    g_.reset_page();
    run(18, 0x01, &realism_cb_frame);
    const Rect r = screen_rect(18);
    kit::PixelModel m;
    kit::model_inset_box(m, {r.x, r.y, r.w, r.h});
    if (on != 0) m.sprite(g_.slider_frames()[7], r.x + 2, r.y + 2);
    EXPECT_EQ("", m.diff(g_.back_page())) << on;
    EXPECT_EQ(kit::rl_item_mask(18), 0x40);
  }
  // Rivets: frame 8 of the kit set every 7 pixels, columns at x and x + 7.
  struct Col {
    int item;
    int16_t (*cb)();
    int left, right;
  } cols[] = {{3, &realism_cb_a, 1, 2}, {4, &realism_cb_b, 2, 2}, {5, &realism_cb_c, 2, 1}};
  for (const Col& c : cols) {
    g_.reset_page();
    run(c.item, 0x40, c.cb);
    const Rect r = screen_rect(c.item);
    kit::PixelModel m;
    for (int k = 0; k < c.left; ++k) m.sprite(g_.kit_frames()[8], r.x, r.y + 7 * k);
    for (int k = 0; k < c.right; ++k) m.sprite(g_.kit_frames()[8], r.x + 7, r.y + 7 * k);
    EXPECT_EQ("", m.diff(g_.back_page())) << c.item;
  }
  // The window: the kit's frame, then two columns of 22 rivets from y + 24.
  g_.reset_page();
  run(0, 0x40, [] { return dlg_frame(); });
  const std::vector<uint8_t> frame = g_.back_page();
  g_.reset_page();
  run(0, 0x40, &realism_cb_d);
  const Rect r = screen_rect(0);
  kit::PixelModel m;
  for (size_t k = 0; k < m.px.size(); ++k) m.px[k] = frame[k];
  for (int k = 0; k < 22; ++k) {
    m.sprite(g_.kit_frames()[8], r.x + 2, r.y + 24 + 7 * k);
    m.sprite(g_.kit_frames()[8], r.x + r.w - 5, r.y + 24 + 7 * k);
  }
  EXPECT_EQ("", m.diff(g_.back_page()));
}

// The caption: a framed panel and the string-pool text 79 engraved in the
// gauge font, centred at y + 3.
TEST(RealismPanel, CaptionFromTheStringPool) {
  kit::MsgGame g;
  std::vector<std::string> group0(80, "X");
  group0[79] = "REALISM";
  g.load_pool({group0});
  const uint16_t at = g.f().plant(std::vector<uint8_t>(22, 0));
  kit::KitItem it;
  it.x = 40, it.y = 30, it.w = 120, it.h = 16, it.state = 0x40;
  kit::dialog_page_reset();
  kit::set_kit_item(at, it);
  realism_cb_panel();
  kit::PixelModel m;
  kit::model_framed_panel(m, {40, 30, 120, 16});
  const kit::FontSpec font = kit::sp_font_spec();
  m.engrave(font, "REALISM", 193, 177, 192, kit::model_center_x(font, "REALISM", 40, 120), 33);
  EXPECT_EQ("", m.diff(kit::dialog_back_page()));
}

// ---- The modal run ------------------------------------------------------------------

// The dialog run with the engine: input polls from a seam recorder that
// advance a fake clock by 100 ms, the test's changes at a chosen poll,
// and Esc at another. The caption panel draws a string-pool text, which
// this game has not loaded: its item has no callback here (the panel has
// its own test on the message game).
class RealismRunTest : public RealismDialogTest {
 protected:
  void SetUp() override {
    RealismDialogTest::SetUp();
    kit::plant_realism_items(layout());
    kit::plant_view_input_data();
    rec_.pass("kv_realism_percent");
    rec_.on("input_poll", [this] {
      kit::FakeClock::advance(100'000'000);
      kit::RawIn r;
      ++polls_;
      if (polls_ == change_at_ && change_) change_();
      if (polls_ == esc_at_) r.scan = 1;
      kit::write_raw(static_cast<uint16_t>(rec_.last_args().at(0)), r);
    });
    rec_.on("wipe_in", [] { copy_back_to_front(); });
    kit::FakeClock::set(0);
    vcr_switches_reset();
  }
  void TearDown() override { vcr_switches_reset(); }
  static std::vector<kit::DlgItemSpec> layout() {
    auto items = kit::realism_layout();
    items[1].callback = false;
    return items;
  }

  kit::FakeClock clock_;
  std::function<void()> change_;
  int polls_ = 0, change_at_ = 2, esc_at_ = 3;
};

TEST_F(RealismRunTest, ResultAndAfterEffectsOfTheChanges) {
  struct Row {
    const char* what;
    RlOpts after;
    int16_t result;
    bool clear_top, advice_cleared;
  } rows[] = {
      {"no change", ALL_ON, 0, false, false},
      {"option 2 off", with(ALL_ON, 2, 0), 1, true, false},
      {"option 3 to -1", with(ALL_ON, 3, -1), 2, true, false},
      {"option 7 off", with(ALL_ON, 7, 0), 1, true, false},
      {"option 9 off", with(ALL_ON, 9, 0), 1, true, true},
      {"option 5 off: no top line", with(ALL_ON, 5, 0), 1, false, false},
      {"graded 2 to 0 and option 12 off: the first counts", with(with(ALL_ON, 10, 0), 12, 0), 2, false, false},
      {"option 1 turned on", with(ALL_ON, 1, 3), -2, false, false},
  };
  for (const Row& r : rows) {
    const RlOpts before = r.what == std::string("option 1 turned on") ? with(ALL_ON, 1, 1) : ALL_ON;
    kit::plant_realism({.block = before, .credited = ALL_ON, .fixed = ONES, .locked = {}, .weights = WEIGHTS,
                        .grace = 0});
    for (uint16_t a = 0; a < kit::RL_ADVICE_BYTES; ++a) ds_wr8(static_cast<uint16_t>(kit::RL_ADVICE_AT + a), 0x5A);
    rec_.clear();
    polls_ = 0;
    change_ = [&] {
      for (uint16_t i = 0; i < 16; ++i)
        ds_wr8(static_cast<uint16_t>(kit::RL_BLOCK_AT + i), static_cast<uint8_t>(r.after[i]));
    };
    const uint16_t sp = dg_sp;
    EXPECT_EQ(realism_dialog_in_flight(), r.result) << r.what;
    EXPECT_EQ(dg_sp, sp);
    EXPECT_EQ(polls_, 3) << r.what;
    EXPECT_EQ(rec_.of("msg_clear_top").size(), r.clear_top ? 1u : 0u) << r.what;
    EXPECT_EQ(rec_.of("redraw_all").size(), 1u) << r.what;
    for (uint16_t a = 0; a < kit::RL_ADVICE_BYTES; ++a) {
      const uint16_t at = static_cast<uint16_t>(kit::RL_ADVICE_AT + a);
      const bool lso = at == kit::RL_LSO_AT || at == kit::RL_LSO_AT + 1;
      EXPECT_EQ(ds_rd8(at), r.advice_cleared ? (lso ? 0xFF : 0) : 0x5A) << r.what << " " << a;
    }
    // The grace period is over: the credit follows every lowered option.
    RlOpts credited{};
    for (size_t i = 0; i < 16; ++i) credited[i] = std::min(ALL_ON[i], r.after[i]);
    EXPECT_EQ(kit::rl_read(kit::RL_CREDITED_AT), credited) << r.what;
    EXPECT_EQ(static_cast<int16_t>(ds_rd16(kit::RL_OPTION7_AT)), r.after[7]) << r.what;
  }
}

// A poll answering 15 asks for a full redraw at the next poll.
TEST_F(RealismRunTest, ResultFifteenRedrawsTheWholeDialog) {
  auto items = layout();
  items[1].callback = true;  // the kit's logging callback
  items[1].callback_ptr = 0;
  items[1].mask = 0x43;
  kit::DialogLog log;  // before the items: they take its callback
  kit::plant_realism_items(items);
  int calls = 0;
  log.on = [&](const kit::DlgCall&) {
    if (++calls == 2) ds_wr16(DLG_RESULT, 15);
  };
  esc_at_ = 5;
  change_ = nullptr;
  EXPECT_EQ(realism_dialog_in_flight(), 0);
  // Polls 1-4 dispatch: full, plain (answers 15), full again, plain.
  std::vector<uint16_t> draw;
  for (uint16_t s : log.states_of(1)) draw.push_back(s & 0x40);
  EXPECT_EQ(draw, (std::vector<uint16_t>{0x40, 0, 0x40, 0}));
}

// The whole dialog through the engine: the pointer clicks the button of
// option 2, the button of option 11 and accept; the picture shows option
// 2's state item off and option 1's on.
TEST_F(RealismRunTest, ScriptedPointerEndToEnd) {
  kit::plant_realism({.block = ALL_ON, .credited = with(ALL_ON, 3, 0), .fixed = ONES, .locked = {},
                      .weights = WEIGHTS, .grace = 0});
  esc_at_ = 100;
  change_ = nullptr;
  auto centre = [](int i) {
    const Rect r = screen_rect(i);
    return std::to_string(r.x + r.w / 2) + "," + std::to_string(r.y + r.h / 2);
  };
  const std::string script = "0.5:" + centre(kit::rl_button_of(2)) + ",0.2;1.5:" + centre(kit::RL_ITEM_CYCLE_FM) +
                             ",0.2;2.5:" + centre(kit::RL_ITEM_ACCEPT) + ",0.2;";
  kit::setenv_for_test("VRNH_MOUSE", script.c_str());
  EXPECT_EQ(realism_dialog_in_flight(), 1);
  EXPECT_LT(polls_, 40);
  EXPECT_EQ(block(), with(with(ALL_ON, 2, 0), 11, 0));
  EXPECT_EQ(rec_.of("msg_clear_top").size(), 1u);
  EXPECT_EQ(kit::rl_item_word(kit::rl_button_of(3), EXTRA), 3 | 0x2000);
  EXPECT_EQ(item_i16(29, PARAM), 73);
  // State items drawn (masks back to 40h) and shown on the front page.
  const std::vector<uint8_t> front = kit::page_pixels(drv_rd16(DRV_PAGE_FRONT));
  for (const uint16_t option : {uint16_t{1}, uint16_t{2}}) {
    const int item = kit::rl_button_of(option) + 12;
    EXPECT_EQ(kit::rl_item_mask(item), 0x40) << option;
    const Rect r = screen_rect(item);
    kit::PixelModel m;
    kit::model_inset_box(m, {r.x, r.y, r.w, r.h});
    if (option == 1) m.sprite(g_.slider_frames()[7], r.x + 2, r.y + 2);
    only_inside(m, r);
    EXPECT_EQ("", m.diff(front)) << option;
  }
}

TEST_F(RealismDialogTest, CallbacksAreRegisteredAtTheirAddresses) {
  struct Row {
    uint32_t at;
    codeptr_fn fn;
  } rows[] = {
      {kit::RL_CB_PRESET, codeptr_thunk<realism_preset>},
      {kit::RL_CB_TOGGLE, codeptr_thunk<realism_toggle>},
      {kit::RL_CB_CYCLE_FM, codeptr_thunk<realism_cycle_fm>},
      {kit::RL_CB_CYCLE_COMBAT, codeptr_thunk<realism_cycle_combat>},
      {kit::RL_CB_ACCEPT, codeptr_thunk<realism_accept>},
      {kit::RL_CB_RESTORE, codeptr_thunk<realism_restore>},
      {kit::RL_CB_FRAME, codeptr_thunk<realism_cb_frame>},
      {kit::RL_CB_TITLE, codeptr_thunk<realism_title>},
      {kit::RL_CB_PANEL, codeptr_thunk<realism_cb_panel>},
      {kit::RL_CB_A, codeptr_thunk<realism_cb_a>},
      {kit::RL_CB_B, codeptr_thunk<realism_cb_b>},
      {kit::RL_CB_C, codeptr_thunk<realism_cb_c>},
      {kit::RL_CB_BAR, codeptr_thunk<realism_bar>},
      {kit::RL_CB_D, codeptr_thunk<realism_cb_d>},
  };
  for (const Row& r : rows)
    EXPECT_EQ(codeptr_lookup_near(static_cast<uint16_t>(r.at >> 16), static_cast<uint16_t>(r.at)), r.fn)
        << std::hex << r.at;
  make_current(kit::rl_button_of(4), RELEASED);
  EXPECT_EQ(realism_preset_cb(4), 0x10);
}

TEST_F(RealismDialogTest, DlgInitLoadsTheItemsFromTheirBoxFile) {
  g_.f().prog().put_str(kit::RL_BOX_NAME_AT, "REALDLG");
  g_.f().prog().put_str(kit::RL_BOX_KIND_AT, "BOX");
  g_.f().prog().put_str(0x3723, ".");  // the name-extension separator
  ds_wr16(0x06F8, 1);                   // the data lie in one folder
  realism_dlg_init();
  ASSERT_EQ(rec_.of("box_load").size(), 1u);
  const std::vector<int64_t> a = rec_.last_args();
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[0], static_cast<int64_t>(kit::RL_ITEMS_AT));
  EXPECT_EQ(g_.f().prog().str_at(static_cast<uint16_t>(a[1])), "REALDLG.BOX");
  EXPECT_EQ(a[2], 36);
}

}  // namespace test_flight_realism_dialog
