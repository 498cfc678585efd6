// The dialog engine: the press state machine as tables of (pointer, button)
// polls, the hit test's edges and diamond, the callback order, the
// string-pool substitution, the dirty and full redraws with the pointer
// sprite on the two pages, the draw-all pass, the modal poll (Esc, the
// navigation click, a forced redraw) and the input waits.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "core/mem.h"
#include "dos/far_heap.h"
#include "dos/flight_input.h"
#include "dos/kv_memory.h"
#include "dos/kbd.h"
#include "flight/dialog_engine.h"
#include "flight/input_devices.h"
#include "flight/input_records.h"
#include "flight/quit_prompt.h"
#include "flight/time_base.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_text.h"
#include "gfx/pages.h"
#include "gfx/pal_fx.h"
#include "kit/kit_dialog_pixels.h"
#include "kit/kit_dialogs.h"
#include "kit/kit_gfx.h"
#include "kit/kit_pages.h"
#include "kit/kit_seam.h"
#include "kit/kit_vga.h"
#include "kit/kit_view_input.h"

namespace test_flight_dialog_engine {

namespace {

using kit::DlgItemSpec;
using kit::page_diff;

constexpr uint16_t FRONT = 0xA000, BACK = 0xA400;

int16_t rd(uint16_t off) { return static_cast<int16_t>(ds_rd16(off)); }
void wr(uint16_t off, int16_t v) { ds_wr16(off, static_cast<uint16_t>(v)); }
uint8_t ran(int i) { return ds_rd8(static_cast<uint16_t>(KV_ITEM_RAN + i)); }

struct Poll {
  int16_t x, y, button;
};

// A dialog game with the seam recorder (every routine of the table
// recorded; the input poll hands out the next raw record of a script) and
// the logging callback.
class DialogEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::plant_view_input_data();
    rec_.on("input_poll", [this] {
      const auto raw = static_cast<uint16_t>(kit::seam_last_arg(rec_, "input_poll", 0));
      kit::write_raw(raw, next_ < raws_.size() ? raws_[next_++] : kit::RawIn{});
    });
  }
  // Item 0 the frame at (10, 20), item 1 a button at (15, 25) 20 x 10
  // inside it, both called on every state.
  far_ptr frame_and_button() {
    return kit::dlg_items({{.x = 10, .y = 20, .w = 100, .h = 60, .mask = 0xFF},
                           {.x = 5, .y = 5, .w = 20, .h = 10, .mask = 0xFF, .flags = 0x02}});
  }
  std::vector<uint16_t> states_over(const std::vector<Poll>& polls, int16_t index) {
    log_.clear();
    for (const Poll& p : polls) dlg_hit_dispatch(p.x, p.y, p.button, 0);
    return log_.states_of(index);
  }

  kit::DialogGame g_;
  kit::SeamRecorder rec_;
  kit::DialogLog log_;
  std::vector<kit::RawIn> raws_;
  size_t next_ = 0;
};

TEST_F(DialogEngineTest, PressStatesOfDragOutAndClick) {
  const far_ptr items = frame_and_button();
  dlg_activate(items, 2);
  struct Case {
    const char* name;
    std::vector<Poll> polls;
    std::vector<uint16_t> button_states;
  };
  const Case cases[] = {
      // Dragged out: lost once outside, then plain out; never released inside.
      {"drag out", {{20, 30, 1}, {21, 31, 1}, {50, 60, 1}, {50, 60, 0}}, {0x05, 0x09, 0x22, 0x02}},
      {"click", {{20, 30, 1}, {20, 30, 1}, {20, 30, 0}, {20, 30, 0}}, {0x05, 0x09, 0x11, 0x01}},
      // Exactly on x + w and y + h is outside; the last inside pixels are in.
      {"edges", {{35, 30, 0}, {20, 35, 0}, {34, 34, 0}, {15, 25, 0}, {14, 25, 0}}, {0x02, 0x02, 0x01, 0x01, 0x02}},
  };
  for (const Case& c : cases) EXPECT_EQ(states_over(c.polls, 1), c.button_states) << c.name;
  // Every callback saw its own rectangle by the origin rule.
  ASSERT_FALSE(log_.calls().empty());
  for (const kit::DlgCall& c : log_.calls()) {
    const kit::DlgCall want = c.index == 0 ? kit::DlgCall{0, c.state, 10, 20, 100, 60, 0}
                                           : kit::DlgCall{1, c.state, 15, 25, 20, 10, 0};
    EXPECT_EQ(c, want) << kit::to_string(c);
  }
  EXPECT_EQ(rd(KV_DLG_PTR_X), 14);
  EXPECT_EQ(rd(KV_DLG_PTR_Y), 25);
}

TEST_F(DialogEngineTest, OriginItemsAndDiamonds) {
  // Item 2 sets a new origin; item 3 is placed from it. Item 4 is a
  // diamond of diameter 20 (radius 10) whose height plays no part.
  const far_ptr items = kit::dlg_items({{.x = 100, .y = 50, .w = 10, .h = 10},
                                        {.x = 1, .y = 2, .w = 3, .h = 4},
                                        {.x = 200, .y = 150, .w = 5, .h = 6, .flags = 0x01},
                                        {.x = 7, .y = 8, .w = 9, .h = 10},
                                        {.x = 0, .y = 0, .w = 20, .h = 1, .flags = 0x08}});
  dlg_activate(items, 5);
  const std::array<int16_t, 4> want[] = {{100, 50, 10, 10}, {101, 52, 3, 4}, {200, 150, 5, 6}, {207, 158, 9, 10},
                                         {200, 150, 20, 1}};
  for (int16_t i = 0; i < 5; ++i) {
    for (int16_t k = 0; k <= i; ++k) item_rect(items, k);
    EXPECT_EQ((std::array<int16_t, 4>{rd(KV_CUR_RECT_X), rd(KV_CUR_RECT_Y), rd(KV_CUR_RECT_W),
                                      rd(KV_CUR_RECT_H)}),
              want[i])
        << i;
  }
  // The diamond's centre is (210, 160): inside when |dx| + |dy| < 10.
  struct Hit {
    int16_t x, y, in;
  };
  for (const Hit h : {Hit{210, 160, 1}, Hit{219, 160, 1}, Hit{220, 160, 0}, Hit{201, 160, 1}, Hit{200, 160, 0},
                      Hit{214, 165, 1}, Hit{215, 165, 0}, Hit{210, 169, 1}, Hit{210, 151, 1}, Hit{210, 150, 0}})
    EXPECT_EQ(point_in_item(h.x, h.y), h.in) << h.x << "," << h.y;
}

TEST_F(DialogEngineTest, APressBeforeAReleaseTurnsTheCallbackOrderRound) {
  // Items 1 and 2 overlap at x 40..49.
  const far_ptr items = kit::dlg_items({{.x = 0, .y = 0, .w = 320, .h = 200, .mask = 0xFF},
                                        {.x = 20, .y = 20, .w = 30, .h = 20, .mask = 0xFF},
                                        {.x = 40, .y = 20, .w = 30, .h = 20, .mask = 0xFF}});
  dlg_activate(items, 3);
  dlg_hit_dispatch(60, 30, 1, 0);  // item 2 pressed
  log_.clear();
  dlg_hit_dispatch(25, 30, 1, 0);  // item 1 pressed, item 2 lost after it
  EXPECT_EQ(log_.order(), (std::vector<int16_t>{2, 1, 0}));
  EXPECT_EQ(log_.states_of(1), (std::vector<uint16_t>{0x05}));
  EXPECT_EQ(log_.states_of(2), (std::vector<uint16_t>{0x22}));
  // Each callback still saw its own rectangle.
  EXPECT_EQ(log_.calls()[0].x, 40);
  EXPECT_EQ(log_.calls()[1].x, 20);

  dlg_hit_dispatch(25, 30, 0, 0);  // released: latches clear
  dlg_hit_dispatch(25, 30, 1, 0);  // item 1 pressed
  log_.clear();
  dlg_hit_dispatch(60, 30, 1, 0);  // item 1 lost, item 2 pressed after it: in item order
  EXPECT_EQ(log_.order(), (std::vector<int16_t>{0, 1, 2}));
  EXPECT_EQ(ds_rd32(KV_HOVER_ITEM), kit::dlg_item_at(items, 2));
}

TEST_F(DialogEngineTest, MaskCallbackRanAndPoolLabels) {
  rec_.result("str", static_cast<int64_t>(make_far(cur_dgroup, 0x1234)));
  const far_ptr items = kit::dlg_items({{.x = 0, .y = 0, .w = 10, .h = 10, .mask = 0x02},
                                        {.x = 20, .y = 0, .w = 10, .h = 10, .mask = 0x01, .flags = 0x80, .param = 7},
                                        {.x = 40, .y = 0, .w = 10, .h = 10, .mask = 0x01, .flags = 0x80, .param = -1},
                                        {.x = 60, .y = 0, .w = 10, .h = 10, .mask = 0x01, .callback = false}});
  dlg_activate(items, 4);
  log_.on = [](const kit::DlgCall& c) {
    if (c.index == 2) wr(KV_DLG_RESULT, 42);
  };
  // Every item but item 0 holds the pointer in turn.
  for (const int16_t x : {int16_t{25}, int16_t{45}, int16_t{65}}) {
    log_.clear();
    rec_.clear();
    const int16_t r = dlg_hit_dispatch(x, 5, 0, 0);
    const int16_t hit = static_cast<int16_t>(x / 20);
    // Item 0 (mask 02h) runs on being outside; only the hit item's mask 01h matches.
    EXPECT_EQ(log_.order(), (hit == 3 ? std::vector<int16_t>{0} : std::vector<int16_t>{0, hit})) << x;
    for (int16_t i = 0; i < 4; ++i) EXPECT_EQ(ran(i), i == 0 || (i == hit && i != 3) ? 1 : 0) << x;
    EXPECT_EQ(r, hit == 2 ? 42 : 0);
    if (hit == 1) {
      // The label's pool text in place of the id during the call, the id after it.
      EXPECT_EQ(log_.calls()[1].param, 0x1234);
      EXPECT_EQ(rec_.of("str"), (std::vector<std::string>{"str 0 7"}));
    }
    if (hit == 2) {
      EXPECT_EQ(log_.calls()[1].param, -1);
    }
  }
  EXPECT_EQ(fp_rd16(far_seg(items), static_cast<uint16_t>(far_off(items) + 22 + ITEM_PARAM)), 7);
}

TEST_F(DialogEngineTest, KeyFilterDrawsAnyArrayWithoutTouchingTheDialog) {
  const far_ptr current = frame_and_button();
  dlg_activate(current, 2);
  dlg_hit_dispatch(20, 30, 1, 0);
  const far_ptr other = kit::dlg_items({{.x = 50, .y = 60, .w = 5, .h = 5, .mask = 0x40},
                                        {.x = 1, .y = 1, .w = 2, .h = 2, .mask = 0x3F},
                                        {.x = 3, .y = 3, .w = 2, .h = 2, .mask = 0x40, .callback = false},
                                        {.x = 4, .y = 4, .w = 2, .h = 2, .mask = 0xC0}});
  log_.clear();
  log_.on = [](const kit::DlgCall& c) {
    if (c.index == 3) wr(KV_DLG_RESULT, 5);
  };
  EXPECT_EQ(dlg_key_filter(other, 4), 5);
  EXPECT_EQ(log_.calls(), (std::vector<kit::DlgCall>{{0, 0x40, 50, 60, 5, 5, 0}, {3, 0x40, 54, 64, 2, 2, 0}}));
  EXPECT_EQ(ds_rd32(KV_DLG_ITEM_PTR), current);
  EXPECT_EQ(ds_rd8(KV_ITEM_LATCH + 1), 1);
  EXPECT_EQ(ds_rd16(KV_ITEM_STATE + 2), 0x05);
}

TEST_F(DialogEngineTest, TooManyItemsStop) {
  const far_ptr items = kit::dlg_items({}, 41);
  const kit::Stop s = g_.run([&] { dlg_activate(items, 41); });
  EXPECT_EQ(s.fatal, "dlg_activate: a dialog of 41 items (the engine holds at most 40)");
}

// ---- Redraws and the pointer sprite ----------------------------------------------

class DialogRedrawTest : public DialogEngineTest {
 protected:
  void SetUp() override {
    DialogEngineTest::SetUp();
    kit::paint_page(model_, BACK, back_px);
    kit::paint_page(model_, FRONT, [](int, int) { return uint8_t{3}; });
    // An 8 x 4 sprite whose odd columns are transparent.
    kit::Bytes px;
    for (int y = 0; y < SPR_H; ++y)
      for (int x = 0; x < SPR_W; ++x) px.push_back(x % 2 == 1 ? uint8_t{0} : static_cast<uint8_t>(200 + y));
    frame_ = kit::frame_of(kit::make_set({{SPR_W, SPR_H, px, 0}}), 0);
  }
  static uint8_t back_px(int x, int y) { return kit::row_marker(x, y, 1); }
  static uint8_t sprite_px(int x, int y) { return x % 2 == 1 ? uint8_t{0} : static_cast<uint8_t>(200 + y); }
  // The front page: the back page's picture where `copied` says so (else
  // colour 3), the sprite at (sx, sy) over it clipped to the screen.
  static std::vector<uint8_t> front_model(const std::function<bool(int, int)>& copied, int sx, int sy) {
    std::vector<uint8_t> out(320 * 200);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        uint8_t c = copied(x, y) ? back_px(x, y) : uint8_t{3};
        const int dx = x - sx, dy = y - sy;
        if (sx >= 0 && dx >= 0 && dx < SPR_W && dy >= 0 && dy < SPR_H && sprite_px(dx, dy) != 0) c = sprite_px(dx, dy);
        out[static_cast<size_t>(y * 320 + x)] = c;
      }
    return out;
  }
  static std::vector<uint8_t> back_model() {
    std::vector<uint8_t> out(320 * 200);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) out[static_cast<size_t>(y * 320 + x)] = back_px(x, y);
    return out;
  }
  static constexpr int SPR_W = 8, SPR_H = 4;  // the driver draws widths in fours
  kit::VgaModel model_;
  uint16_t frame_ = 0;
};

TEST_F(DialogRedrawTest, FullRedrawCopiesAllAndTheSpriteIsClippedAndKeptOffTheBackPage) {
  ASSERT_EQ(pointer_buf_alloc(frame_), 1);
  wr(KV_PTR_ENABLED, 1);
  const far_ptr items = frame_and_button();
  dlg_activate(items, 2);
  log_.clear();
  // Near the bottom right corner: the sprite is cut to 4 x 3.
  dlg_hit_dispatch(316, 197, 0, 1);
  EXPECT_EQ(log_.states_of(0), (std::vector<uint16_t>{0x42}));
  EXPECT_EQ(log_.states_of(1), (std::vector<uint16_t>{0x42}));
  dlg_redraw_dirty();
  EXPECT_EQ("", page_diff(kit::page_pixels(FRONT), front_model([](int, int) { return true; }, 316, 197)));
  EXPECT_EQ("", page_diff(kit::page_pixels(BACK), back_model()));
  EXPECT_EQ((std::vector<int16_t>{rd(KV_PTR_SAVED_W), rd(KV_PTR_SAVED_H), rd(KV_PTR_SAVED_Y),
                                  rd(KV_PTR_SAVED_X)}),
            (std::vector<int16_t>{4, 3, 197, 316}));
  EXPECT_EQ(mouse_hide_over(), 1);
  EXPECT_TRUE(rec_.of("wipe_in").empty());

  // With both callbacks quiet the sprite moves: its old place is restored
  // from the back page and its new rectangle copied with it, nothing else.
  fp_wr8(far_seg(items), static_cast<uint16_t>(far_off(items) + ITEM_MASK), 0);
  fp_wr8(far_seg(items), static_cast<uint16_t>(far_off(items) + 22 + ITEM_MASK), 0);
  kit::paint_page(model_, FRONT, [](int, int) { return uint8_t{3}; });
  dlg_hit_dispatch(100, 100, 0, 0);
  dlg_redraw_dirty();
  const auto copied = [](int x, int y) { return (x >= 316 && y >= 197) || (x >= 100 && x < 108 && y >= 100 && y < 104); };
  EXPECT_EQ("", page_diff(kit::page_pixels(FRONT), front_model(copied, 100, 100)));
  EXPECT_EQ("", page_diff(kit::page_pixels(BACK), back_model()));

  // mouse_over_panel takes the sprite off the write page; mouse_show_over puts it back.
  write_front();
  EXPECT_EQ(mouse_over_panel(), 0);
  EXPECT_EQ("", page_diff(kit::page_pixels(FRONT), front_model(copied, -1, -1)));
  mouse_show_over();
  EXPECT_EQ("", page_diff(kit::page_pixels(FRONT), front_model(copied, 100, 100)));
}

TEST_F(DialogRedrawTest, DirtyRedrawCopiesTheItemsThatRanOrWipesAFullOne) {
  const far_ptr items = kit::dlg_items({{.x = 0, .y = 0, .w = 320, .h = 200, .mask = 0x40},
                                        {.x = 10, .y = 10, .w = 20, .h = 10, .mask = 0x01},
                                        {.x = 50, .y = 10, .w = 20, .h = 10, .mask = 0x01}});
  dlg_activate(items, 3);
  dlg_hit_dispatch(55, 15, 0, 0);  // only item 2 runs; no sprite
  dlg_redraw_dirty();
  // The driver copies whole groups of four pixels: x 50..69 takes 48..71.
  EXPECT_EQ("", page_diff(kit::page_pixels(FRONT), front_model([](int x, int y) { return x >= 48 && x < 72 && y >= 10 && y < 20; }, -1, -1)));
  EXPECT_EQ(rd(KV_PTR_SAVED_W), 0);

  // A full pass with dlg_wipe set goes through the wipe, once.
  ds_wr8(KV_DLG_WIPE, 1);
  dlg_hit_dispatch(55, 15, 0, 1);
  dlg_redraw_dirty();
  EXPECT_EQ(rec_.of("wipe_in"), (std::vector<std::string>{"wipe_in 2"}));
  EXPECT_EQ(ds_rd8(KV_DLG_WIPE), 0);
}

TEST_F(DialogRedrawTest, PointerBufferFollowsItsFrame) {
  ASSERT_EQ(pointer_buf_alloc(frame_), 1);
  const far_ptr first = ds_rd32(KV_PTR_SAVE_BUF);
  EXPECT_NE(first, 0u);
  EXPECT_EQ(ds_rd16(KV_PTR_FRAME), frame_);
  EXPECT_EQ(pointer_buf_alloc(0), 1);
  EXPECT_EQ(ds_rd32(KV_PTR_SAVE_BUF), 0u);
  EXPECT_EQ(ds_rd16(KV_PTR_FRAME), 0);
  EXPECT_EQ(mouse_hide_over(), 0);
  // Without DOS memory for the buffer: no sprite, result 0.
  for (uint32_t left = mem_far_new(DOS_ALLOC_QUERY, 0); left != 0; left = mem_far_new(DOS_ALLOC_QUERY, 0))
    if (mem_far_new(left, 0) == 0) break;
  EXPECT_EQ(pointer_buf_alloc(frame_), 0);
  EXPECT_EQ(ds_rd32(KV_PTR_SAVE_BUF), 0u);
  EXPECT_EQ(ds_rd16(KV_PTR_FRAME), 0);
}

// ---- The modal poll ------------------------------------------------------------

TEST_F(DialogRedrawTest, EscReturnsNineCentresThePointerAndDrawsNothing) {
  const far_ptr items = frame_and_button();
  dlg_activate(items, 2);
  log_.clear();
  rec_.clear();
  kit::RawIn esc;
  esc.scan = 1;
  raws_ = {esc};
  const uint16_t sp = dg_sp;
  EXPECT_EQ(dlg_poll(), DLG_DONE);
  EXPECT_EQ(dg_sp, sp);
  EXPECT_EQ(rd(KV_DIALOG_PTR_X), 160);
  EXPECT_EQ(rd(KV_DIALOG_PTR_Y), 100);
  EXPECT_TRUE(log_.calls().empty());
  EXPECT_EQ("", page_diff(kit::page_pixels(FRONT), front_model([](int, int) { return false; }, -1, -1)));
  std::vector<std::string> names;
  for (const std::string& l : rec_.log()) names.push_back(l.substr(0, l.find(' ')));
  EXPECT_EQ(names, (std::vector<std::string>{"vcr_sound_frame", "input_poll", "vcr_sound_frame"}));
}

TEST_F(DialogRedrawTest, ForcedRedrawPollDrawsEveryItemAndANavigationKeyClicks) {
  const far_ptr items = kit::dlg_items({{.x = 0, .y = 0, .w = 320, .h = 200, .mask = 0x40},
                                        {.x = 10, .y = 10, .w = 20, .h = 10, .mask = 0x41, .flags = 0x02},
                                        {.x = 10, .y = 40, .w = 20, .h = 10, .mask = 0x41, .flags = 0x02}});
  dlg_activate(items, 3);
  dlg_force_redraw();
  log_.clear();
  kit::RawIn down;
  down.scan = 0x51;  // the fourth click key: down
  down.flags35 = kit::RAW35_BUTTON0;
  raws_ = {down};
  EXPECT_EQ(dlg_poll(), 0);
  EXPECT_EQ(rec_.of("sx_play"), (std::vector<std::string>{"sx_play 16 0 0 0"}));
  // The dispatch used the pointer before the key moved it: item 1 held it.
  EXPECT_EQ(log_.calls(), (std::vector<kit::DlgCall>{{0, 0x45, 0, 0, 320, 200, 0},
                                                     {1, 0x45, 10, 10, 20, 10, 0},
                                                     {2, 0x42, 10, 40, 20, 10, 0}}));
  EXPECT_EQ(rd(KV_FOCUS_POS), 1);
  EXPECT_EQ(rd(KV_DIALOG_PTR_X), 20);
  EXPECT_EQ(rd(KV_DIALOG_PTR_Y), 45);
  EXPECT_EQ(rd(KV_DLG_KEY_SCAN), 0x51);
  EXPECT_EQ(ds_rd8(KV_DLG_REDRAW_REQ), 0);
  EXPECT_EQ("", page_diff(kit::page_pixels(FRONT), back_model()));
}

TEST_F(DialogRedrawTest, AQuitRequestRedrawsBehindAsksAndWipesTheDialogBackIn) {
  const far_ptr items = frame_and_button();
  dlg_activate(items, 2);
  ds_wr8(KV_QUIT_REQUEST, 1);
  kit::RawIn no;
  no.scan = 0x31;  // N: back to the dialog
  raws_ = {no};
  log_.clear();
  rec_.clear();
  EXPECT_EQ(dlg_poll(), 0);
  std::vector<std::string> names;
  for (const std::string& l : rec_.log()) names.push_back(l.substr(0, l.find(' ')));
  EXPECT_EQ(names, (std::vector<std::string>{"vcr_refresh_screen", "wipe_in", "gfx_state_save", "vcr_sound_idle",
                                             "quit_box", "input_poll", "quit_box_close", "gfx_state_restore",
                                             "vcr_sound_frame", "input_poll", "wipe_in", "vcr_sound_frame"}));
  EXPECT_EQ(rec_.of("vcr_refresh_screen"), (std::vector<std::string>{"vcr_refresh_screen 0"}));
  EXPECT_EQ(rec_.of("wipe_in"), (std::vector<std::string>{"wipe_in 2", "wipe_in 2"}));
  // The dialog was redrawn whole.
  EXPECT_EQ(log_.states_of(0), (std::vector<uint16_t>{0x41}));
  EXPECT_EQ(ds_rd8(KV_DLG_WIPE), 0);
  EXPECT_EQ(ds_rd8(KV_DLG_REDRAW_REQ), 0);
  EXPECT_EQ(rd(KV_QUIT_PROMPT_BLOCKED), 0);
}

// ---- Waits outside dialogs --------------------------------------------------------

TEST_F(DialogEngineTest, KeyOrClickAndKeyReleaseThroughTheGraphicsHooks) {
  struct Case {
    uint8_t scan, flags35;
    int16_t want;
  };
  for (const Case c : {Case{0, 0, 0}, Case{0x1C, 0, 1}, Case{0, 0x20, 1}, Case{0, 0x40, 1}, Case{0, 0x80, 0},
                       Case{0, 0x1F, 0}}) {
    kit::RawIn r;
    r.scan = c.scan;
    r.flags35 = c.flags35;
    raws_ = {r};
    next_ = 0;
    EXPECT_EQ(flight_key_or_click(), c.want) << int{c.scan} << "/" << int{c.flags35};
  }
  kit::RawIn held;
  held.scan = 0x1C;
  raws_ = {held, held, kit::RawIn{}, held};
  next_ = 0;
  rec_.clear();
  const uint16_t sp = dg_sp;
  flight_wait_key_release();
  EXPECT_EQ(rec_.of("input_poll").size(), 3u);
  EXPECT_EQ(dg_sp, sp);
}

TEST_F(DialogEngineTest, FlightMessageDrawsAFrameWaitsAndRedraws) {
  ds_wr16(KV_REDRAW_PAGES, 2);
  flight_message(g_.str("paused"));
  std::vector<std::string> calls;
  for (const std::string& l : rec_.log())
    if (l.rfind("input_poll", 0) != 0) calls.push_back(l);
  EXPECT_EQ(calls, (std::vector<std::string>{"kv_draw_frame 2 1", "redraw_all"}));
}

// The recorder banner through the game's own services: the fill of rows
// 0-120 in colour 197 on the back page, with the text in the flight
// program's first font (word 3F32h), colour 207 without background, its
// right end 20 pixels left of the screen's right edge at row 94; then the
// banner copied to the front page.
TEST(RecorderBanner, TextOfTheBannerThroughTheGameServices) {
  kit::DialogKitGame g;
  kit::VgaModel model;
  const uint16_t front = drv_rd16(DRV_PAGE_FRONT), back = drv_rd16(DRV_PAGE_BACK);
  kit::paint_page(model, front, [](int, int) { return uint8_t{3}; });
  ds_wr16(KV_BANNER_FADE, 0);
  // Another font, colour and text background beforehand.
  gfx_font_select(static_cast<int16_t>(ds_rd16(kit::DK_KV_FONT_WORDS[0])));
  drv_wr8(DRV_TEXT_FG, 12);
  drv_wr8(DRV_TEXT_FLAGS, 0);
  vcr_message(g.str("REPLAY"));

  kit::PixelModel want;
  want.fill(197, 0, 0, 320, 121);
  const kit::FontSpec& first = g.font(3);
  want.text(first, "REPLAY", 320 - 20 - kit::model_text_width(first, "REPLAY"), 94, 207);
  EXPECT_EQ(want.diff(kit::page_pixels(back)), "");
  const std::vector<uint8_t> shown = kit::page_pixels(front);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      ASSERT_EQ(shown[static_cast<size_t>(y * 320 + x)], y < 121 ? want.at(x, y) : 3) << x << "," << y;
}

}  // namespace

}  // namespace test_flight_dialog_engine
