// The message slots: priorities and the ring of copies, the display time,
// the boxes drawn into the back page against the box model, keeping and
// redrawing them, erasing one slot a frame with the restore rectangle and
// the modal rows rule, and repeating warnings; end to end from a pool file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/codeptr.h"
#include "core/mem.h"
#include "flight/messages.h"
#include "flight/str_pool.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_gfx.h"
#include "kit/kit_pages.h"
#include "kit/kit_seam.h"
#include "kit/kit_str_pool.h"
#include "sim/flight_calls.h"
#include "sim/shell_calls.h"

namespace test_flight_messages {

namespace {

// Slot fields, from the record's layout.
constexpr uint16_t TOP = 0x5B1A, BOTTOM = 0x5B2F;
constexpr uint32_t RING = 0x3C31'0015;

int16_t field(uint16_t slot, uint16_t at) { return static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(slot + at))); }
int16_t prio(uint16_t slot) { return field(slot, 10); }
uint8_t state(uint16_t slot) { return ds_rd8(static_cast<uint16_t>(slot + 12)); }
far_ptr text_of(uint16_t slot) { return ds_rd32(slot); }
struct Rect {
  int16_t x, y, w, h;
  bool operator==(const Rect&) const = default;
};
Rect box_of(uint16_t slot) { return {field(slot, 13), field(slot, 15), field(slot, 17), field(slot, 19)}; }
void set_box(uint16_t slot, Rect r) {
  ds_wr16(static_cast<uint16_t>(slot + 13), static_cast<uint16_t>(r.x));
  ds_wr16(static_cast<uint16_t>(slot + 15), static_cast<uint16_t>(r.y));
  ds_wr16(static_cast<uint16_t>(slot + 17), static_cast<uint16_t>(r.w));
  ds_wr16(static_cast<uint16_t>(slot + 19), static_cast<uint16_t>(r.h));
}
Rect restore_rect() {
  auto w = [](uint16_t at) { return static_cast<int16_t>(ds_rd16(at)); };
  return {w(0x51AA), w(0x51AC), w(0x51AE), w(0x51B0)};
}
far_ptr ring(int k) { return far_add(codeptr_far(RING), static_cast<uint32_t>(150 * k)); }

std::string far_text(far_ptr p) {
  std::string s;
  for (uint32_t i = 0; far_rd8(far_add(p, i)) != 0; ++i) s += static_cast<char>(far_rd8(far_add(p, i)));
  return s;
}

constexpr uint16_t FRONT = 0xA000, BACK = 0xA400, BG = 0xA800;

struct Msg : ::testing::Test {
  kit::MsgGame g;
  kit::VgaModel model;
  void SetUp() override { msg_init(); }
  far_ptr text(const std::string& s) { return g.far_str(s); }
  // Pages painted with distinct pictures.
  void paint() {
    kit::paint_page(model, FRONT, [](int x, int y) { return kit::row_marker(x, y, 0); });
    kit::paint_page(model, BACK, [](int x, int y) { return kit::row_marker(x, y, 1); });
    kit::paint_page(model, BG, [](int x, int y) { return kit::row_marker(x, y, 2); });
  }
  static std::vector<uint8_t> picture(int p) {
    std::vector<uint8_t> pic(320 * 200);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) pic[static_cast<size_t>(y * 320 + x)] = kit::row_marker(x, y, p);
    return pic;
  }
  // Rows [y, y + h) of picture p copied into pic.
  static void copy_rows(std::vector<uint8_t>& pic, int p, Rect r) {
    for (int y = r.y; y < r.y + r.h; ++y)
      for (int x = r.x; x < r.x + r.w; ++x) pic[static_cast<size_t>(y * 320 + x)] = kit::row_marker(x, y, p);
  }
};

TEST_F(Msg, PriorityDecidesTheSlotAndWhatIsDropped) {
  msg_show(0, 3, 0);  // a null text does nothing
  EXPECT_EQ(prio(TOP), 0);
  msg_show(text("three"), 3, 0);
  EXPECT_EQ(prio(TOP), 3);
  EXPECT_EQ(state(TOP), 1);
  EXPECT_EQ(field(TOP, 8), 512);
  msg_show(text("two"), 2, 0);
  EXPECT_EQ(far_text(text_of(TOP)), "three");
  msg_show(text("three again"), 3, text("Ace"));
  EXPECT_EQ(far_text(text_of(TOP)), "three again");
  EXPECT_EQ(far_text(ds_rd32(TOP + 4)), "Ace");
  EXPECT_EQ(state(TOP), 2);
  msg_show(text("radio"), 5, 0);
  EXPECT_EQ(far_text(text_of(BOTTOM)), "radio");
  EXPECT_EQ(prio(BOTTOM), 5);
  EXPECT_EQ(state(BOTTOM), 1);
  EXPECT_EQ(prio(TOP), 3);
  // A slot marked for erasing takes priority 0 and above, as a replacement.
  msg_clear_top();
  EXPECT_EQ(prio(TOP), -1);
  msg_show(text("negative"), -2, 0);
  EXPECT_EQ(far_text(text_of(TOP)), "three again");
  msg_show(text("zero"), 0, 0);
  EXPECT_EQ(far_text(text_of(TOP)), "zero");
  EXPECT_EQ(state(TOP), 2);
  msg_clear_all();
  EXPECT_EQ(prio(TOP), -1);
  EXPECT_EQ(prio(BOTTOM), -1);
}

TEST_F(Msg, CopiesGoToTheRingInTurnAndLongTextsAreCut) {
  const char* texts[] = {"m0", "m1", "m2", "m3", "m4"};
  const int want[] = {0, 1, 2, 3, 0};
  for (int k = 0; k < 5; ++k) {
    msg_show(text(texts[k]), 1, 0);
    EXPECT_EQ(text_of(TOP), ring(want[k])) << k;
    EXPECT_EQ(far_text(ring(want[k])), texts[k]);
  }
  EXPECT_EQ(ds_rd16(0x18D0), 1);
  // 200 characters: 149 and the closing 0, the next buffer untouched.
  far_wr8(ring(2), 'x');
  msg_show(text(std::string(200, 'L')), 1, 0);
  EXPECT_EQ(text_of(TOP), ring(1));
  EXPECT_EQ(far_text(ring(1)), std::string(149, 'L'));
  EXPECT_EQ(far_rd8(ring(2)), 'x');
}

TEST_F(Msg, DisplayTimeRunsOutByTheFrameStep) {
  msg_show(text("a"), 2, 0);  // time 512, step 256
  msg_tick();
  EXPECT_EQ(field(TOP, 8), 256);
  EXPECT_EQ(prio(TOP), 2);
  msg_tick();
  EXPECT_EQ(prio(TOP), -1);
  EXPECT_EQ(prio(BOTTOM), 0);
  EXPECT_EQ(field(BOTTOM, 8), 0);
}

TEST_F(Msg, BoxesAgainstTheModel) {
  struct Case {
    const char* what;
    std::string text;
    int16_t priority;
    const char* second;
    std::vector<std::string> lines;  // as the model shows them
    uint8_t fg;
  };
  // 316 / 6: 52 characters a line.
  const std::string word9 = "abcdefgh ";
  std::string longer;
  for (int i = 0; i < 7; ++i) longer += word9;
  longer += "end";
  const Case cases[] = {
      {"bottom, two lines", longer, 5, nullptr, {"abcdefgh abcdefgh abcdefgh abcdefgh abcdefgh", "abcdefgh abcdefgh end"}, 254},
      {"top, priority 3, second text", "Bandit at six", 3, "Ace", {"Ace:", "Bandit at six"}, 207},
      {"top, newline", "Fuel\nlow", 1, nullptr, {"Fuel", "low"}, 255},
  };
  for (const Case& c : cases) {
    msg_init();
    paint();
    msg_show(text(c.text), c.priority, c.second ? text(c.second) : 0);
    msg_draw(0);
    const int h = static_cast<int>(c.lines.size()) * kit::SP_FONT_H + 2;
    const int y = c.priority > 3 ? 200 - h : 0;
    std::vector<uint8_t> want = picture(1);
    kit::model_msg_box(want, y, h, c.fg, c.lines);
    EXPECT_EQ(kit::page_pixels(BACK), want) << c.what;
    EXPECT_EQ(kit::page_pixels(FRONT), picture(0)) << c.what;
    const uint16_t slot = c.priority > 3 ? BOTTOM : TOP;
    EXPECT_EQ(box_of(slot), (Rect{0, static_cast<int16_t>(y), 320, static_cast<int16_t>(h)})) << c.what;
    EXPECT_EQ(state(slot), 0);
  }
}

TEST_F(Msg, DrawnBoxesAreKeptRedrawnAndGrown) {
  paint();
  msg_show(text("one"), 2, 0);
  msg_draw(0);
  // Kept: the box area comes from the front page.
  msg_draw(0);
  std::vector<uint8_t> want = picture(1);
  copy_rows(want, 0, {0, 0, 320, 9});
  EXPECT_EQ(kit::page_pixels(BACK), want);
  // Mode 2 draws it again.
  msg_draw(2);
  want = picture(1);
  copy_rows(want, 0, {0, 0, 320, 9});
  kit::model_msg_box(want, 0, 9, 255, {"one"});
  EXPECT_EQ(kit::page_pixels(BACK), want);
  // A replacing box keeps the larger of each value.
  set_box(TOP, {5, 3, 100, 40});
  msg_show(text("two"), 2, 0);
  msg_draw(0);
  EXPECT_EQ(box_of(TOP), (Rect{5, 3, 320, 40}));
}

TEST_F(Msg, EraseRestoresOneSlotAFrame) {
  kit::SeamRecorder seam;
  ds_wr16(0x19F2, 1);  // cockpit view
  paint();
  msg_show(text("top"), 2, 0);
  msg_show(text("bottom"), 5, 0);
  msg_draw(0);
  msg_clear_all();
  msg_erase();
  // The top slot: its box and the band below it.
  EXPECT_EQ(restore_rect(), (Rect{0, 0, 320, 18}));
  EXPECT_EQ(prio(TOP), 0);
  EXPECT_EQ(prio(BOTTOM), -1);
  EXPECT_EQ(ds_rd16(0x18CE), 1);
  std::vector<uint8_t> want = kit::page_pixels(BACK);
  EXPECT_EQ(seam.of("gauges_dirty").size(), 1u);
  // Next frame: the last restore again, then the bottom slot from y - h.
  kit::paint_page(model, BACK, [](int x, int y) { return kit::row_marker(x, y, 1); });
  msg_erase();
  EXPECT_EQ(restore_rect(), (Rect{0, 182, 320, 18}));
  want = picture(1);
  copy_rows(want, 2, {0, 0, 320, 18});
  copy_rows(want, 2, {0, 182, 320, 18});
  EXPECT_EQ(kit::page_pixels(BACK), want);
  EXPECT_EQ(prio(BOTTOM), 0);
  EXPECT_EQ(seam.of("gauges_dirty").size(), 3u);
  // Outside the cockpit nothing is restored for a slot.
  ds_wr16(0x19F2, 0);
  set_box(TOP, {0, 0, 320, 9});
  EXPECT_EQ(msg_unbox(TOP), 0);
  EXPECT_EQ(restore_rect(), (Rect{0, 182, 320, 18}));
}

TEST_F(Msg, AModalScreenKeepsItsRows) {
  kit::SeamRecorder seam;
  ds_wr16(0x19F2, 1);
  ds_wr8(0x08D5, 1);
  paint();
  set_box(BOTTOM, {0, 180, 320, 20});
  EXPECT_EQ(msg_unbox(BOTTOM), 1);  // restore y 160: below the modal rows' start
  set_box(TOP, {0, 0, 320, 20});
  EXPECT_EQ(msg_unbox(TOP), 1);
  std::vector<uint8_t> want = picture(1);
  copy_rows(want, 2, {0, 0, 320, 40});
  EXPECT_EQ(kit::page_pixels(BACK), want);
  // A replaced box low on the screen is not cleared either; one high is.
  paint();
  for (const uint16_t slot : {TOP, BOTTOM}) {
    ds_wr16(static_cast<uint16_t>(slot + 10), 2);
    ds_wr8(static_cast<uint16_t>(slot + 12), 2);
  }
  // (The copy works in whole 4-pixel columns: the boxes are aligned.)
  set_box(TOP, {8, 99, 32, 5});
  set_box(BOTTOM, {8, 100, 32, 5});
  const uint16_t read = kit::blk16(DRV_PAGE_READ), write = kit::blk16(DRV_PAGE_WRITE);
  msg_erase();
  want = picture(1);
  copy_rows(want, 2, {8, 99, 32, 5});
  EXPECT_EQ(kit::page_pixels(BACK), want);
  EXPECT_EQ(kit::blk16(DRV_PAGE_READ), read);
  EXPECT_EQ(kit::blk16(DRV_PAGE_WRITE), write);
}

TEST_F(Msg, WarningShowsOnceAndAgainAnIntervalLater) {
  g.load_pool({{"zero"}, {"Low oil pressure"}});
  const uint16_t rec = g.f().plant(std::vector<uint8_t>(10, 0xEE));
  ds_wr32(0x4086, 1000);
  flight_calls().warn_init(rec, 1, 0, 2);
  EXPECT_EQ(ds_rd32(rec), 1000u);
  int shown = 0;
  for (uint32_t t = 1000; t <= 1000 + 2 * 25600; t += 256) {
    ds_wr32(0x4086, t);
    const uint16_t before = ds_rd16(0x18D0);
    flight_calls().warn_tick(rec);
    if (ds_rd16(0x18D0) != before) {
      ++shown;
      EXPECT_EQ(far_text(text_of(TOP)), "Low oil pressure");
      EXPECT_EQ(prio(TOP), 2);
      EXPECT_TRUE(t == 1000 || t == 1000 + 25600 || t == 1000 + 2 * 25600) << t;
    }
  }
  EXPECT_EQ(shown, 3);
}

TEST_F(Msg, EndToEndFromThePoolFile) {
  g.load_pool({{"Continue"}, {"Enemy fighter destroyed"}, {}, {}, {}, {}, {}, {"", "Red leader"}});
  paint();
  // The computer pilots' gunnery call: a group 1 text at priority 3 with
  // the player's name.
  shell_calls().msg_show(shell_calls().str(1, 0), 3, make_far(cur_dgroup, static_cast<uint16_t>(far_off(str(7, 1)))));
  msg_erase();
  msg_draw(0);
  std::vector<uint8_t> want = picture(1);
  kit::model_msg_box(want, 0, 2 * kit::SP_FONT_H + 2, 207, {"Red leader:", "Enemy fighter destroyed"});
  EXPECT_EQ(kit::page_pixels(BACK), want);
}

}  // namespace

}  // namespace test_flight_messages
