// The alert: its layout (buttons capped at six, minimum widths), the modal
// run end to end (a scripted pointer presses and releases a button; the
// picture against the drawing kit's pixel model; Esc), text lists from ids
// within their room, the quit box with full, header-only and no memory
// and over an alert, and the system's own texts of the tape dialogs (failed
// saves, the temporary tape refused) wrapped to stay on the screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/codeptr.h"
#include "core/mem.h"
#include "dos/far_heap.h"
#include "flight/alerts.h"
#include "flight/dialog_item.h"
#include "flight/tape_list.h"
#include "flight/vcr_tape_ops.h"
#include "flight/vcr_trace.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_text.h"
#include "gfx/pages.h"
#include "kit/kit.h"
#include "kit/kit_dialog_pixels.h"
#include "kit/kit_layout.h"
#include "kit/kit_lm.h"
#include "kit/kit_pages.h"
#include "kit/kit_seam.h"
#include "kit/kit_str_pool.h"
#include "kit/kit_vga.h"
#include "kit/kit_view_input.h"

namespace test_flight_alerts {

namespace {

using kit::page_diff;

// The registry addresses the alert's stubs lead to in these tests: the
// frame to the kit's framed panel, the text box and buttons to the alert's
// own callbacks.
constexpr uint32_t FRAMED_PANEL_AT = 0x47A8'09D0;
constexpr far_ptr ITEMS_AT = make_far(0x3ABF, 0x0016);  // run time (linear 3AC06h)
constexpr far_ptr FRAME_STUB = make_far(0x3E6D, 0x009D), TEXT_STUB = make_far(0x3F6A, 0x002A),
                  BUTTON_STUB = make_far(0x3F6A, 0x0025);
constexpr int ALERT_FONT = 1;  // the kit game's font word 3F2Eh

int16_t rd(uint16_t off) { return static_cast<int16_t>(ds_rd16(off)); }
far_ptr item_at(int i) { return far_add(ITEMS_AT, static_cast<uint32_t>(22 * i)); }
int16_t item_word(int i, uint16_t off) { return static_cast<int16_t>(far_rd16(far_add(item_at(i), off))); }

// A stub at its run-time place leading to a registered routine.
void plant_stub(far_ptr stub, uint32_t target) { kit::plant_far_jump(far_seg(stub), far_off(stub), codeptr_far(target)); }

// The pointer script: a press of 0.2 s at the centre of each item of the
// alert as laid out, 1 s apart, from 0.5 s (the polls come every 0.1 s).
void click_items(const std::vector<int>& items) {
  std::string script;
  for (size_t k = 0; k < items.size(); ++k) {
    const int i = items[k];
    const int x = item_word(0, ITEM_X) + item_word(i, ITEM_X) + item_word(i, ITEM_W) / 2;
    const int y = item_word(0, ITEM_Y) + item_word(i, ITEM_Y) + item_word(i, ITEM_H) / 2;
    script += std::to_string(0.5 + static_cast<double>(k)) + ":" + std::to_string(x) + "," + std::to_string(y) +
              ",0.2;";
  }
  kit::setenv_for_test("VRNH_MOUSE", script.c_str());
}

// The alert on the drawing kit's game: the three stubs planted, a seam
// recorder whose input poll advances a fake clock by 100 ms (and hands out
// Esc at a chosen poll), and the wipe standing for a whole copy of the back
// page to the front page.
class AlertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::plant_view_input_data();
    plant_stub(FRAME_STUB, FRAMED_PANEL_AT);
    plant_stub(TEXT_STUB, 0x5A01'005D);
    plant_stub(BUTTON_STUB, 0x5A01'0037);
    rec_.pass("dlg_force_redraw");
    rec_.on("input_poll", [this] {
      kit::FakeClock::advance(100'000'000);
      kit::RawIn r;
      if (++polls_ == esc_at_) r.scan = 1;
      kit::write_raw(static_cast<uint16_t>(kit::seam_last_arg(rec_, "input_poll", 0)), r);
    });
    rec_.on("wipe_in", [] { copy_back_to_front(); });
    kit::FakeClock::set(0);
    vcr_switches_reset();
  }
  void TearDown() override { vcr_switches_reset(); }

  const kit::FontSpec& font() const { return g_.font(ALERT_FONT); }
  int fw() const { return font().w; }
  int fh() const { return font().h; }
  int width(const std::string& s) const { return kit::model_text_width(font(), s); }

  // A near list of far texts closed by 0.
  uint16_t text_list(const std::vector<std::string>& texts) {
    std::vector<uint8_t> bytes;
    for (const std::string& t : texts) {
      const far_ptr p = make_far(cur_dgroup, g_.str(t));
      for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<uint8_t>(p >> (8 * k)));
    }
    bytes.insert(bytes.end(), 4, 0);
    return g_.f().plant(bytes);
  }
  uint16_t words(const std::vector<uint16_t>& w) {
    std::vector<uint8_t> bytes;
    for (uint16_t v : w) bytes.insert(bytes.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
    return g_.f().plant(bytes);
  }
  kit::DialogKitGame g_;
  kit::FakeClock clock_;
  kit::SeamRecorder rec_;
  int polls_ = 0, esc_at_ = -1;
};

struct LayoutCase {
  const char* what;
  std::vector<std::string> texts, buttons;
};

TEST_F(AlertTest, LayoutOfTheItems) {
  const std::string wide(40, 'W');
  const LayoutCase cases[] = {
      {"narrow texts and buttons", {"A"}, {"B"}},
      {"wide texts, seven buttons", {"TOP LINE", wide, "X"}, {"1", "2", "3", "4", "5", "6", "7"}},
      {"a wide button", {"A", "BB"}, {"OK", wide}},
      // An empty button list lays out the frame and text box alone (such an
      // alert has nothing to focus; callers always give a button).
      {"no buttons", {"A"}, {}},
  };
  for (const LayoutCase& c : cases) {
    const uint16_t texts = text_list(c.texts), buttons = text_list(c.buttons);
    std::vector<uint16_t> code_words = {0};
    for (size_t k = 0; k < c.buttons.size(); ++k) code_words.insert(code_words.end() - 1, static_cast<uint16_t>(100 + k));
    const uint16_t codes = words(code_words);
    const int nb = std::min<int>(static_cast<int>(c.buttons.size()), 6);
    EXPECT_EQ(alert_build(texts, buttons, codes), nb + 2) << c.what;
    int l = 0, bc = 0;
    for (const std::string& t : c.texts) l = std::max(l, width(t));
    for (int k = 0; k < nb; ++k) bc = std::max(bc, width(c.buttons[static_cast<size_t>(k)]));
    const int tw = l + 11 < 7 * fw() ? 7 * fw() : l + 12;
    const int bw = bc + 11 < 5 * fw() ? 5 * fw() : bc + 12;
    const int th = fh() * static_cast<int>(c.texts.size()) + 16;
    const int w = tw + 19, h = th + 18 * nb + 9;
    EXPECT_EQ((std::vector<int>{item_word(0, 0), item_word(0, 2), item_word(0, 4), item_word(0, 6)}),
              (std::vector<int>{(320 - w) >> 1, (200 - h) >> 1, w, h}))
        << c.what;
    EXPECT_EQ((std::vector<int>{item_word(1, 0), item_word(1, 2), item_word(1, 4), item_word(1, 6)}),
              (std::vector<int>{10, 5, tw, th}))
        << c.what;
    EXPECT_EQ(far_rd32(far_add(item_at(0), 8)), FRAME_STUB);
    EXPECT_EQ(far_rd32(far_add(item_at(1), 8)), TEXT_STUB);
    EXPECT_EQ(far_rd16(far_add(item_at(0), 12)), 0x0040);  // mask 40h, flags 0
    EXPECT_EQ(far_rd16(far_add(item_at(0), 14)), 0x0866);
    EXPECT_EQ(far_rd16(far_add(item_at(1), 12)), 0x0040);
    for (int k = 0; k < nb; ++k) {
      const int i = k + 2;
      EXPECT_EQ((std::vector<int>{item_word(i, 0), item_word(i, 2), item_word(i, 4), item_word(i, 6)}),
                (std::vector<int>{(w - bw) / 2, 5 + th + 5 + 18 * k, bw, 13}))
          << c.what << " button " << k;
      EXPECT_EQ(far_rd32(far_add(item_at(i), 8)), BUTTON_STUB);
      EXPECT_EQ(far_rd16(far_add(item_at(i), 12)), 0x0274);  // mask 74h, focusable
      EXPECT_EQ(far_rd16(far_add(item_at(i), 14)), buttons + 4 * k);
      EXPECT_EQ(far_rd16(far_add(item_at(i), 16)), 100 + k);
    }
    EXPECT_EQ(ds_rd16(KV_ALERT_TEXTS), texts);
    EXPECT_EQ(rd(KV_ALERT_LINES), static_cast<int16_t>(c.texts.size()));
  }
}

// Line-table ids 1..20 make the texts, so no string pool is needed. (The
// kit game's fonts hold characters 20h..5Ah.)
class AlertModalTest : public AlertTest {
 protected:
  void SetUp() override {
    AlertTest::SetUp();
    const char* lines[] = {"SAVE THE TAPE?", "DISK LOW", "", "YES", "MAYBE", "NO"};
    for (int i = 0; i < 6; ++i)
      ds_wr32(static_cast<uint16_t>(0x50CE + 4 * i), make_far(cur_dgroup, g_.str(lines[i])));
    text_ids_ = g_.f().plant({1, 0, 2, 0, 3, 0, 0, 0});
    button_ids_ = g_.f().plant({4, 0, 5, 0, 6, 0, 0, 0});
    for (int k = 0; k < 3; ++k) ds_wr16(static_cast<uint16_t>(0x0C12 + 2 * k), static_cast<uint16_t>(codes_[k]));
  }
  int16_t run() { return alert_modal(make_far(cur_dgroup, text_ids_), make_far(cur_dgroup, button_ids_)); }

  uint16_t text_ids_ = 0, button_ids_ = 0;
  int codes_[3] = {7, 4, 2};  // a code outside 1..5 is no answer
};

TEST_F(AlertModalTest, ScriptedPressAndReleaseOnButtonTwoEndToEnd) {
  // The layout comes first: build it once to find the buttons.
  {
    StackMark mark;
    const uint16_t texts = stk_alloc(84), buttons = stk_alloc(44);
    id_list(texts, make_far(cur_dgroup, text_ids_), 20);
    id_list(buttons, make_far(cur_dgroup, button_ids_), 10);
    alert_build(texts, buttons, 0x0C12);
  }
  const int16_t labels_before[] = {item_word(2, 14), item_word(3, 14), item_word(4, 14)};
  click_items({2, 3});  // button 1 (code 7, ignored), then button 2
  const uint16_t sp = dg_sp;
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(dg_sp, sp);
  // Each button's label word is its button-list entry again after drawing.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(item_word(k + 2, 14), labels_before[k]) << k;
  EXPECT_EQ(rec_.of("vcr_refresh_screen"), std::vector<std::string>{"vcr_refresh_screen 1"});
  EXPECT_EQ(rec_.of("wipe_in"), (std::vector<std::string>{"wipe_in 2", "wipe_in 2"}));
  EXPECT_EQ(rec_.of("dlg_force_redraw").size(), 2u);
  // The picture: the frame and text box as framed panels, the lines
  // centred and engraved, the buttons raised with their labels.
  kit::PixelModel m;
  const kit::ModelRect frame{item_word(0, 0), item_word(0, 2), item_word(0, 4), item_word(0, 6)};
  const kit::ModelRect box{frame.x + 10, frame.y + 5, item_word(1, 4), item_word(1, 6)};
  kit::model_framed_panel(m, frame);
  kit::model_framed_panel(m, box);
  const std::string lines[] = {"SAVE THE TAPE?", "DISK LOW", ""};
  for (int i = 0; i < 3; ++i)
    m.engrave(font(), lines[i], 193, 177, 192, kit::model_center_x(font(), lines[i], box.x, box.w),
              box.y + 8 + i * fh());
  const std::string labels[] = {"YES", "MAYBE", "NO"};
  for (int k = 0; k < 3; ++k) {
    const kit::ModelRect b{frame.x + item_word(k + 2, 0), frame.y + item_word(k + 2, 2), item_word(k + 2, 4), 13};
    kit::model_push_button(m, b, 1, 1, font(), labels[k], 4, 196, 201, 198);
  }
  EXPECT_EQ("", m.diff(kit::page_pixels(drv_rd16(DRV_PAGE_FRONT))));
  EXPECT_EQ("", m.diff(g_.back_page()));
}

TEST_F(AlertModalTest, EscAnswersZero) {
  esc_at_ = 3;
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(polls_, 3);
  EXPECT_EQ(rec_.of("vcr_refresh_screen"), std::vector<std::string>{"vcr_refresh_screen 1"});
}

TEST_F(AlertModalTest, EachCodeOneToFiveIsTheAnswer) {
  for (int code : {1, 2, 3, 4, 5}) {
    codes_[0] = code;
    ds_wr16(0x0C12, static_cast<uint16_t>(code));
    {
      StackMark mark;
      const uint16_t texts = stk_alloc(84), buttons = stk_alloc(44);
      id_list(texts, make_far(cur_dgroup, text_ids_), 20);
      id_list(buttons, make_far(cur_dgroup, button_ids_), 10);
      alert_build(texts, buttons, 0x0C12);
    }
    kit::FakeClock::set(0);
    vcr_switches_reset();
    click_items({2});
    EXPECT_EQ(run(), code);
  }
}

TEST_F(AlertTest, IdListTakesLineTableIdsAndStopsAtItsRoom) {
  for (int i = 0; i < 20; ++i)
    ds_wr32(static_cast<uint16_t>(0x50CE + 4 * i), make_far(0x1234, static_cast<uint16_t>(i)));
  // 22 line ids: 20 fit a list of 84 bytes; the 21st and 22nd are dropped
  // and nothing past the list is written.
  std::vector<uint8_t> ids;
  for (int i = 1; i <= 22; ++i) ids.insert(ids.end(), {static_cast<uint8_t>(i <= 20 ? i : 3), 0});
  ids.insert(ids.end(), {0, 0});
  const uint16_t list = g_.f().plant(ids);
  const uint16_t out = g_.f().plant(std::vector<uint8_t>(84 + 4, 0xEE));
  id_list(out, make_far(cur_dgroup, list), 20);
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(ds_rd32(static_cast<uint16_t>(out + 4 * i)), make_far(0x1234, static_cast<uint16_t>(i))) << i;
  EXPECT_EQ(ds_rd32(static_cast<uint16_t>(out + 80)), 0u);
  EXPECT_EQ(ds_rd32(static_cast<uint16_t>(out + 84)), 0xEEEEEEEEu);
  // A short list ends where its 0 is.
  const uint16_t two = g_.f().plant({5, 0, 1, 0, 0, 0});
  id_list(out, make_far(cur_dgroup, two), 20);
  EXPECT_EQ(ds_rd32(out), make_far(0x1234, 4));
  EXPECT_EQ(ds_rd32(static_cast<uint16_t>(out + 4)), make_far(0x1234, 0));
  EXPECT_EQ(ds_rd32(static_cast<uint16_t>(out + 8)), 0u);
}

// ---- The quit box -----------------------------------------------------------------

class QuitBoxTest : public AlertTest {
 protected:
  void SetUp() override {
    AlertTest::SetUp();
    copy_back_to_front();
    before_ = kit::page_pixels(drv_rd16(DRV_PAGE_FRONT));
    kit::set_clip(5, 6, 300, 190);
    ds_wr16(KV_ALERT_TEXTS, 0x1111);
    ds_wr16(KV_ALERT_LINES, 0x2222);
  }
  void TearDown() override {
    for (far_ptr b : held_) dos_free(b);
    AlertTest::TearDown();
  }
  // Takes memory until only `left` paragraphs of the arena are free.
  void leave_free(uint32_t left) {
    const uint32_t largest = dos_alloc(DOS_ALLOC_QUERY, 0, 0);
    ASSERT_GE(largest, (left + 1) * 16);
    held_.push_back(dos_alloc(largest - (left + 1) * 16, 0, 0));
    ASSERT_EQ(dos_alloc(DOS_ALLOC_QUERY, 0, 0), left * 16);
  }
  // The box as the rules draw it onto the picture before it.
  std::vector<uint8_t> box_model(const std::vector<std::string>& lines, kit::ModelRect& r) const {
    int m = 0;
    for (const std::string& s : lines) m = std::max(m, width(s));
    r.w = m + 11 < 7 * fw() ? 7 * fw() : m + 12;
    r.h = fh() * static_cast<int>(lines.size()) + 16;
    r.x = (320 - r.w) >> 1;
    r.y = (200 - r.h) >> 1;
    kit::PixelModel p;
    kit::model_framed_panel(p, r);
    for (size_t i = 0; i < lines.size(); ++i)
      p.engrave(font(), lines[i], 193, 177, 192, kit::model_center_x(font(), lines[i], r.x, r.w),
                r.y + 8 + static_cast<int>(i) * fh());
    std::vector<uint8_t> out;
    for (int v : p.px) out.push_back(static_cast<uint8_t>(v));
    return out;
  }
  void expect_state_kept() {
    EXPECT_EQ(ds_rd16(KV_ALERT_TEXTS), 0x1111);
    EXPECT_EQ(ds_rd16(KV_ALERT_LINES), 0x2222);
    EXPECT_EQ((std::vector<int>{kit::blk16(DRV_CLIP_X1), kit::blk16(DRV_CLIP_Y1), kit::blk16(DRV_CLIP_X2),
                                kit::blk16(DRV_CLIP_Y2)}),
              (std::vector<int>{5, 6, 300, 190}));
  }
  std::vector<uint8_t> front() const { return kit::page_pixels(drv_rd16(DRV_PAGE_FRONT)); }

  std::vector<uint8_t> before_;
  std::vector<far_ptr> held_;
};

TEST_F(QuitBoxTest, FullHeaderOnlyAndNoMemory) {
  const std::vector<std::string> lines = {"QUIT THE GAME?", "Y/N"};
  kit::ModelRect r{};
  const std::vector<uint8_t> drawn = box_model(lines, r);
  for (int memory : {2, 1, 0}) {  // 2: pixels and header, 1: header only, 0: nothing
    SCOPED_TRACE(memory);
    for (far_ptr b : held_) dos_free(b);
    held_.clear();
    copy_back_to_front();
    const uint16_t texts = text_list(lines);
    if (memory == 1) leave_free(1);
    if (memory == 0) leave_free(0);
    // Without room for the pixels the box leaves the read page alone, and
    // the engraving reads whatever page that is: here the front page.
    read_front();
    const far_ptr h = quit_box(texts);
    expect_state_kept();
    if (memory == 0) {
      EXPECT_EQ(h, 0u);
      EXPECT_EQ("", page_diff(front(), before_));
      quit_box_close(h);
      EXPECT_EQ("", page_diff(front(), before_));
      continue;
    }
    ASSERT_NE(h, 0u);
    EXPECT_EQ(far_rd16(h), memory == 2 ? 1 : 0);
    EXPECT_EQ((std::vector<int>{static_cast<int16_t>(far_rd16(far_add(h, 2))), static_cast<int16_t>(far_rd16(far_add(h, 4))),
                                static_cast<int16_t>(far_rd16(far_add(h, 6))), static_cast<int16_t>(far_rd16(far_add(h, 8)))}),
              (std::vector<int>{r.x, r.y, r.w, r.h}));
    EXPECT_EQ((std::vector<int>{rd(KV_CUR_RECT_X), rd(KV_CUR_RECT_Y), rd(KV_CUR_RECT_W), rd(KV_CUR_RECT_H)}),
              (std::vector<int>{r.x, r.y, r.w, r.h}));
    EXPECT_EQ("", page_diff(front(), drawn));
    quit_box_close(h);
    expect_state_kept();
    std::vector<uint8_t> after = before_;
    if (memory == 1)
      for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) after[static_cast<size_t>(y * 320 + x)] = 1;
    EXPECT_EQ("", page_diff(front(), after));
    // The handle went back to the arena.
    if (memory == 1) {
      EXPECT_EQ(dos_alloc(DOS_ALLOC_QUERY, 0, 0), 16u);
    }
  }
}

TEST_F(QuitBoxTest, OverAnAlertKeepsTheAlertsLines) {
  const uint16_t alert_texts = text_list({"ALERT LINE", "TWO"});
  const uint16_t alert_buttons = text_list({"OK"});
  alert_build(alert_texts, alert_buttons, words({1}));
  const far_ptr h = quit_box(text_list({"QUIT?"}));
  EXPECT_EQ(ds_rd16(KV_ALERT_TEXTS), alert_texts);
  EXPECT_EQ(rd(KV_ALERT_LINES), 2);
  quit_box_close(h);
  EXPECT_EQ("", page_diff(front(), before_));
}

TEST_F(QuitBoxTest, LinesWiderThanTheScreen) {
  // A box wider than the screen starts left of it; it draws and closes
  // within the page.
  const far_ptr h = quit_box(text_list({std::string(150, 'W')}));
  ASSERT_NE(h, 0u);
  EXPECT_LT(static_cast<int16_t>(far_rd16(far_add(h, 2))), 0);
  quit_box_close(h);
  EXPECT_EQ("", page_diff(front(), before_));
  expect_state_kept();
}

// ---- The system's own texts of failed tape saves ------------------------------------

// The alert of a text of the system's own, run for real (alert_lines and
// the dialog engine) on the message game, whose block font has lower case:
// the alert's stubs, close buttons from the string pool, and input polls
// that advance a fake clock by 100 ms, note the alert's lines and frame at
// the first poll and hand out Esc at the second. The alert's font is the
// block font unless a test plants another.
class TapeAlertTest : public ::testing::Test {
 protected:
  static constexpr int OTHER_FONT_SLOT = 5;

  void SetUp() override {
    g_.load_pool({{"B0", "CLOSE", "AGAIN", "THIRD"}});
    set_buttons(1);
    ds_wr16(KV_ALERT_FONT, kit::SP_MSG_FONT_SLOT);
    kit::plant_view_input_data();
    plant_stub(FRAME_STUB, FRAMED_PANEL_AT);
    plant_stub(TEXT_STUB, 0x5A01'005D);
    plant_stub(BUTTON_STUB, 0x5A01'0037);
    for (const char* name : {"alert_lines", "dlg_poll", "dlg_force_redraw"}) rec_.pass(name);
    rec_.on("input_poll", [this] {
      kit::FakeClock::advance(100'000'000);
      kit::RawIn r;
      if (++polls_ == 1) {
        const uint16_t texts = ds_rd16(KV_ALERT_TEXTS);
        for (int i = 0; i < rd(KV_ALERT_LINES); ++i)
          lines_.push_back(kit::far_cstr(ds_rd32(static_cast<uint16_t>(texts + 4 * i))));
        frame_ = {item_word(0, ITEM_X), item_word(0, ITEM_Y), item_word(0, ITEM_W), item_word(0, ITEM_H)};
      }
      if (polls_ == esc_at_) r.scan = 1;
      kit::write_raw(static_cast<uint16_t>(kit::seam_last_arg(rec_, "input_poll", 0)), r);
    });
    kit::FakeClock::set(0);
    vcr_switches_reset();
  }
  void TearDown() override { vcr_switches_reset(); }

  // The explanation's buttons: entries 1..n of group 0, closed by -1.
  static void set_buttons(int n) {
    for (int k = 0; k < n; ++k) ds_wr16(static_cast<uint16_t>(KV_EXPLAIN_BUTTONS + 2 * k), static_cast<uint16_t>(k + 1));
    ds_wr16(static_cast<uint16_t>(KV_EXPLAIN_BUTTONS + 2 * n), 0xFFFF);
  }
  // The alert's font: the block font, or f planted in a slot of its own.
  void use_font(const kit::FontSpec& f, bool block) {
    font_ = f;
    if (block) {
      ds_wr16(KV_ALERT_FONT, kit::SP_MSG_FONT_SLOT);
      return;
    }
    kit::plant_font_spec(OTHER_FONT_SLOT, f, [this](const kit::Bytes& b) { return g_.f().plant(b); });
    ds_wr16(KV_ALERT_FONT, OTHER_FONT_SLOT);
  }

  // Shows text through tape_alert: standard error has it whole, the box
  // lies on the screen and nothing outside it changes. The lines and the
  // frame are noted in lines_ and frame_.
  void show(const std::string& text, const std::string& picture) {
    polls_ = 0;
    lines_.clear();
    kit::FakeClock::set(0);
    vcr_switches_reset();
    kit::dialog_page_reset();
    const std::vector<uint8_t> before = kit::dialog_back_page();
    EXPECT_EQ(kit::stderr_of([&] { tape_alert(text); }), text + "\n");
    const std::vector<uint8_t> after = kit::dialog_back_page();
    kit::dump_page_png(picture, after);
    EXPECT_GE(frame_.x, 0);
    EXPECT_GE(frame_.y, 0);
    EXPECT_LE(frame_.x + frame_.w, 320);
    EXPECT_LE(frame_.y + frame_.h, 200);
    int outside = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        const bool in = x >= frame_.x && x < frame_.x + frame_.w && y >= frame_.y && y < frame_.y + frame_.h;
        const auto at = static_cast<size_t>(y * 320 + x);
        if (!in && after[at] != before[at]) ++outside;
      }
    EXPECT_EQ(outside, 0);
    EXPECT_NE(after, before);  // the box was drawn
  }

  kit::MsgGame g_{kit::MsgGameSpec{.heap_at = kit::SYNTH_BUSY_HEAP_AT}};  // room for the planted fonts
  kit::FakeClock clock_;
  kit::SeamRecorder rec_;
  kit::FontSpec font_ = kit::sp_font_spec();
  int polls_ = 0, esc_at_ = 2;
  std::vector<std::string> lines_;
  kit::ModelRect frame_{};
};

// The alert of ready texts answers as the modal alert does: the code of
// the button chosen when it lies in 1..5 (a click on a button of code 6
// does not end it), 0 on Esc.
TEST_F(TapeAlertTest, EachCodeOneToFiveIsTheAnswer) {
  set_buttons(2);
  std::vector<uint8_t> list(8, 0);  // one far text, then 0
  kit::put32(list, 0, g_.far_str("WHY"));
  const uint16_t texts = g_.f().plant(list);
  ds_wr16(KV_ALERT_CODES, 6);
  esc_at_ = 1;
  EXPECT_EQ(alert_lines(texts, KV_EXPLAIN_BUTTONS), 0);
  EXPECT_EQ(polls_, 1);
  for (int code : {1, 2, 3, 4, 5}) {
    SCOPED_TRACE(code);
    ds_wr16(static_cast<uint16_t>(KV_ALERT_CODES + 2), static_cast<uint16_t>(code));
    polls_ = 0;
    esc_at_ = 40;  // past both clicks: a missed answer ends in Esc
    kit::FakeClock::set(0);
    vcr_switches_reset();
    click_items({2, 3});  // the layout of the run before: the same texts and buttons
    EXPECT_EQ(alert_lines(texts, KV_EXPLAIN_BUTTONS), code);
    EXPECT_GE(polls_, 15) << "the answer came with the second click";
  }
}

// The fonts the wrap is tried in: the block font (6 pixels a character)
// and a proportional one (3 to 8 pixels, a space 5).
struct WrapFont {
  const char* what;
  kit::FontSpec font;
  bool block;
};
std::vector<WrapFont> wrap_fonts() {
  return {{"block font", kit::sp_font_spec(), true}, {"proportional font", kit::sp_font_spec(8, 9, true), false}};
}

// Each text (the three of failed saves, and the temporary tape refused to
// the player) with a short name and one of 8 characters, in each font: the
// box lies on the screen and nothing outside it changes, every line is at
// most 200 pixels wide in the alert's font and could not take the next
// line's first word, the lines joined give the whole sentence, and
// standard error has it whole.
TEST_F(TapeAlertTest, TapeTextsStayOnTheScreenInLinesOfTheSummarysWidth) {
  std::vector<std::string> texts;
  for (const auto& [name, kept] : {std::pair{"ONE.TAP", "ONE1.TAP"}, std::pair{"MYFLIGHT.TAP", "MYFLIGH1.TAP"}}) {
    char line[256];
    std::snprintf(line, sizeof line, TAPE_MSG_REPLACE_FAILED, name, kept);
    texts.push_back(line);
    std::snprintf(line, sizeof line, TAPE_MSG_SAVE_REFUSED, name);
    texts.push_back(line);
    std::snprintf(line, sizeof line, VCR_MSG_SAVE_FAILED, name, kept);
    texts.push_back(line);
    std::snprintf(line, sizeof line, TAPE_MSG_TMP_NOT_LOADED, name);
    texts.push_back(line);
  }
  for (const WrapFont& wf : wrap_fonts()) {
    use_font(wf.font, wf.block);
    for (size_t k = 0; k < texts.size(); ++k) {
      const std::string& text = texts[k];
      SCOPED_TRACE(std::string(wf.what) + ": " + text);
      show(text, std::string("tape_alert_") + (wf.block ? "" : "prop_") + std::to_string(k));
      std::string joined;
      for (size_t i = 0; i < lines_.size(); ++i) {
        const std::string& l = lines_[i];
        EXPECT_LE(kit::model_text_width(font_, l), 200) << l;
        if (i + 1 < lines_.size()) {
          const std::string next = lines_[i + 1].substr(0, lines_[i + 1].find(' '));
          EXPECT_GT(kit::model_text_width(font_, l + " " + next), 200) << l << " | " << next;
        }
        joined += (joined.empty() ? "" : " ") + l;
      }
      EXPECT_EQ(joined, text);
    }
  }
}

// The split, in the block font (6 pixels a character, so 33 characters
// fit 200 pixels) and in the proportional one (a space 5, 'A' 8, 'B' 3,
// 'V' 5, 'W' 6, 'X' 7, 'Y' 8, 'Z' 3): a line takes a word while it stays
// at most 200 pixels wide, a word wider than that stands alone on its
// line, and lines past the most asked for are left out.
TEST_F(TapeAlertTest, WrapKeepsLongWordsWholeAndStopsAtTheLinesAskedFor) {
  const auto n = [](int count, char c) { return std::string(static_cast<size_t>(count), c); };
  const std::string x16 = n(16, 'X'), y16 = n(16, 'Y'), y12 = n(12, 'Y'), w40 = n(40, 'W'), v34 = n(34, 'V');
  const std::string x13a = n(13, 'X') + "A", x12aa = n(12, 'X') + "AA";
  std::string many;
  for (int i = 0; i < 21; ++i) many += (i ? " " : "") + v34;
  struct Case {
    std::string text;
    int16_t max_lines;
    std::vector<std::string> block, proportional;
  };
  const Case cases[] = {
      // Block: 198 pixels, then 210. Proportional: 112 + 5 + 128 = 245.
      {x16 + " " + y16 + " Z", 20, {x16 + " " + y16, "Z"}, {x16, y16 + " Z"}},
      // Block: 162 + 6 + 6 = 174. Proportional: 96 + 5 + 99 = 200, then 208.
      {y12 + " " + x13a + " Z", 20, {y12 + " " + x13a + " Z"}, {y12 + " " + x13a, "Z"}},
      // Proportional: 96 + 5 + 100 = 201.
      {y12 + " " + x12aa, 20, {y12 + " " + x12aa}, {y12, x12aa}},
      // 240 pixels in both.
      {"A " + w40 + " B", 20, {"A", w40, "B"}, {"A", w40, "B"}},
      // 204 pixels a word in the block font; 170 + 5 + 170 in the other.
      {many, 20, std::vector<std::string>(20, v34), std::vector<std::string>(20, v34)},
      {many, 3, {v34, v34, v34}, {v34, v34, v34}},
      {"", 20, {""}, {""}},
  };
  for (const WrapFont& wf : wrap_fonts()) {
    use_font(wf.font, wf.block);
    for (const Case& c : cases)
      EXPECT_EQ(alert_wrap(c.text, 200, c.max_lines), wf.block ? c.block : c.proportional) << wf.what << ": " << c.text;
  }
}

// A text of more lines than fit shows the lines that do: the frame's
// height is the text box's (font height x lines + 16) and the buttons'
// (18 x buttons + 9), which may be at most the 200 rows, and never more
// than the list's twenty lines. Every word here fills a line of its own.
TEST_F(TapeAlertTest, ALongTextKeepsTheLinesThatFitTheScreensHeight) {
  std::vector<std::string> words;
  std::string text;
  for (int k = 10; k < 35; ++k) {
    words.push_back(std::string(30, 'V') + std::to_string(k));
    text += (text.empty() ? "" : " ") + words.back();
  }
  struct Case {
    const char* what;
    kit::FontSpec font;
    bool block;
    int buttons, lines;
  };
  const Case cases[] = {
      {"6 x 7, 1 button: 157 / 7 rows, the list's 20", kit::sp_font_spec(), true, 1, 20},
      {"8 x 9, 1 button: 157 / 9 rows", kit::sp_font_spec(8, 9), false, 1, 17},
      {"proportional 10 high, 2 buttons: 139 / 10 rows", kit::sp_font_spec(8, 10, true), false, 2, 13},
      {"6 x 11, 3 buttons: 121 / 11 rows, the frame 200 high", kit::sp_font_spec(6, 11), false, 3, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    use_font(c.font, c.block);
    set_buttons(c.buttons);
    show(text, std::string("tape_alert_fit_") + std::to_string(c.lines));
    EXPECT_EQ(lines_, std::vector<std::string>(words.begin(), words.begin() + c.lines));
    EXPECT_EQ(frame_.h, c.font.h * c.lines + 16 + 18 * c.buttons + 9);
  }
}

// The bound's ends, worked from the same heights: a font too tall for even
// one line with the buttons still shows its first line, and a list of more
// buttons than the alert's six counts as six.
TEST_F(TapeAlertTest, TheLinesThatFitKeepOneLineAndCountAtMostSixButtons) {
  struct Case {
    const char* what;
    int font_h, buttons, lines;
  };
  const Case cases[] = {
      {"70 high, 6 buttons: 70 + 16 + 117 = 203 rows, yet one line", 70, 6, 1},
      {"67 high, 6 buttons: 67 + 16 + 117 = 200 rows, one line that fits", 67, 6, 1},
      {"7 high, 6 buttons: 83 / 7 rows", 7, 6, 9},
      {"7 high, 9 buttons counted as 6", 7, 9, 9},
      {"7 high, no buttons: 175 / 7 rows, the list's 20", 7, 0, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the height counts: one glyph keeps the planted font small.
    kit::FontSpec font = kit::sp_font_spec(6, c.font_h);
    font.count = 1;
    font.glyphs.resize(1);
    use_font(font, false);
    EXPECT_EQ(alert_fit_lines(static_cast<int16_t>(c.buttons)), c.lines);
  }
}

}  // namespace

}  // namespace test_flight_alerts
