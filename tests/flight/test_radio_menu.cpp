// The radio menu's box: its lines (title by addressee, labelled items with
// their target texts, the last line), its geometry, the seven-item bound,
// the function keys that select and close it, and drawing it with the
// selection highlighted; and the whole road through the step's table.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/mem.h"
#include "flight/kv_seam.h"
#include "flight/radio.h"
#include "flight/radio_menu.h"
#include "kit/kit_pages.h"
#include "kit/kit_radio.h"
#include "kit/kit_seam.h"
#include "kit/kit_str_pool.h"
#include "kit/kit_vga.h"
#include "sim/flight_calls.h"

namespace test_flight_radio_menu {

namespace {

constexpr uint16_t SHOWN = 0x1206, SEL = 0x1207, DRAWN = 0x1209, REBUILD = 0x523E, LINES = 0x5240, BOX = 0x5242,
                   TITLE = 0x524A, ITEMS = 0x5288, WHO = 0x5BD0, TARGETS = 0x5B6C, REDRAW_PAGES = 0x4090;
constexpr uint16_t LABEL = 0x120A, WIDTH_TEXT = 0x11F2, TITLE_IDS = 0x1900, NAME_BASE = 0x18E6, PLURAL = 0x190E;
constexpr uint16_t BACK = 0xA400;

int16_t word(uint16_t at) { return static_cast<int16_t>(ds_rd16(at)); }
void set(uint16_t at, int16_t v) { ds_wr16(at, static_cast<uint16_t>(v)); }

struct Menu : ::testing::Test {
  kit::RadioWorld w{{{{7, 64}, "Attack ~t~e"}, {{6, 11}, "Kate"}, {{7, 53}, std::string(80, 'L')}}};
  void SetUp() override {
    w.player(w.plane({}));
    w.f().prog().put_str(LABEL, "F?:");
    w.f().prog().put_str(WIDTH_TEXT, "Radio");
    set(static_cast<uint16_t>(TITLE_IDS + 4), 60);  // the title of addressee 2
    set(NAME_BASE, 10);                              // planes' names from (6, 10 + class)
    w.f().prog().put_str(PLURAL, "s");
    set(WHO, 2);
    // Entry 2: three planes of class 1, 5000 feet above.
    set_target(2, 0, 1, 0);
    set(static_cast<uint16_t>(TARGETS + 24 + 8), 3);
  }
  uint16_t list(const std::vector<int16_t>& codes) {
    std::vector<uint8_t> b;
    for (int16_t c : codes) {
      b.push_back(static_cast<uint8_t>(c));
      b.push_back(static_cast<uint8_t>(static_cast<uint16_t>(c) >> 8));
    }
    return w.f().plant(b);
  }
  std::string line(int i) const { return w.near_text(static_cast<uint16_t>(ITEMS + 62 * i)); }
};

std::string line_of(const kit::RadioWorld& w, int i) { return w.near_text(static_cast<uint16_t>(ITEMS + 62 * i)); }

TEST_F(Menu, LinesAndGeometry) {
  radio_menu_build(3, list({46, 73, 64}));
  EXPECT_EQ(w.near_text(TITLE), "g7.60");
  EXPECT_EQ(line(0), "F1:g7.46");
  EXPECT_EQ(line(1), "F2:g7.73");
  EXPECT_EQ(line(2), "F3:Attack Kates");
  EXPECT_EQ(line(3), "g7.45");
  EXPECT_EQ(word(LINES), 5);
  // The widest line (15 characters of the 6-pixel font) + 2 against the
  // width text + 24; the box 12 wider, centred in 308; the height holds the
  // title and five lines of 7 pixels.
  const int l = std::max(15 * kit::SP_FONT_W + 2, 5 * kit::SP_FONT_W + 24);
  EXPECT_EQ(word(BOX + 6), (308 - l) / 2);  // x
  EXPECT_EQ(word(BOX + 4), 25);             // y
  EXPECT_EQ(word(BOX + 2), l + 12);         // width
  EXPECT_EQ(word(BOX + 0), kit::SP_FONT_H + 5 * kit::SP_FONT_H + 16);
  EXPECT_EQ(ds_rd8(SHOWN), 1);
  EXPECT_EQ(word(SEL), -2);
  EXPECT_EQ(ds_rd8(DRAWN), 0);
  // A wide width text sets the width; a rebuild keeps the selection.
  w.f().prog().put_str(WIDTH_TEXT, std::string(19, 'W'));  // its room ends before the menu's flags
  set(SEL, 1);
  radio_menu_build(1, list({46}));
  EXPECT_EQ(word(BOX + 2), 19 * kit::SP_FONT_W + 24 + 12);
  EXPECT_EQ(word(SEL), 1);
  EXPECT_EQ(line(1), "g7.45");
}

TEST_F(Menu, AtMostSevenItemsAreLaidOut) {
  set(0x5478, 0x4321);  // what follows the menu's lines
  radio_menu_build(8, list({46, 47, 48, 51, 52, 53, 54, 55}));
  EXPECT_EQ(word(LINES), 9);
  EXPECT_EQ(line(6), "F7:g7.54");
  EXPECT_EQ(line(7), "g7.45");
  EXPECT_EQ(word(0x5478), 0x4321);
  // A long item text is cut to its line of 62 bytes.
  EXPECT_EQ(line(5), "F6:" + std::string(58, 'L'));
  EXPECT_EQ(line(4), "F5:g7.52");
}

TEST_F(Menu, FunctionKeysSelectAndTheNextKeyCloses) {
  kit::SeamRecorder seam;
  radio_menu_build(3, list({46, 47, 48}));
  struct Case {
    int16_t command;
    int16_t want;
  } cases[] = {{27, -2}, {10, -2}, {26, 2}};
  for (const Case& c : cases) {
    set(SEL, -2);
    EXPECT_EQ(radio_menu_key(c.command), c.want) << c.command;
  }
  // A pending selection: the next key closes the menu with full redraws.
  EXPECT_EQ(radio_menu_key(24), -2);
  EXPECT_EQ(ds_rd8(SHOWN), 0);
  EXPECT_EQ(word(REDRAW_PAGES), 2);
  EXPECT_EQ(seam.of("vcr_redraw_all").size(), 1u);
  EXPECT_EQ(seam.of("redraw_all").size(), 1u);
  // F8 selects the last line.
  radio_menu_build(3, list({46, 47, 48}));
  EXPECT_EQ(radio_menu_key(31), -1);
  // A requested rebuild clears the selection and keeps the menu.
  radio_menu_rebuild();
  EXPECT_EQ(radio_menu_key(24), -2);
  EXPECT_EQ(word(REBUILD), 0);
  EXPECT_EQ(ds_rd8(SHOWN), 1);
  radio_menu_rebuild();
  radio_menu_reset();
  EXPECT_EQ(word(REBUILD), 0);
}

TEST_F(Menu, DrawnBoxAndHighlightedSelection) {
  radio_menu_build(2, list({46, 47}));
  const int x = word(BOX + 6), y = word(BOX + 4), wd = word(BOX + 2), h = word(BOX);
  radio_menu_draw(2);
  EXPECT_EQ(ds_rd8(DRAWN), 1);
  std::vector<uint8_t> plain = kit::page_pixels(BACK);
  // The box is drawn inside its rectangle only.
  int outside = 0, drawn = 0;
  for (int yy = 0; yy < 200; ++yy)
    for (int xx = 0; xx < 320; ++xx) {
      // The bevelled frame takes the column and row after its rectangle too.
      const bool inside = xx >= x && xx <= x + wd && yy >= y && yy <= y + h;
      const bool set_pixel = plain[static_cast<size_t>(yy * 320 + xx)] != 0;
      outside += !inside && set_pixel ? 1 : 0;
      drawn += inside && set_pixel ? 1 : 0;
    }
  EXPECT_EQ(outside, 0);
  EXPECT_GT(drawn, wd * h / 2);
  // Selection 1: a bar of colour 190 behind the second item, then drawn anew.
  set(SEL, 1);
  radio_menu_draw(0);
  EXPECT_EQ(ds_rd8(DRAWN), 0);
  const std::vector<uint8_t> lit = kit::page_pixels(BACK);
  int bar = 0;
  for (uint8_t p : lit) bar += p == 190 ? 1 : 0;
  EXPECT_GT(bar, 0);
  int before_bar = 0;
  for (uint8_t p : plain) before_bar += p == 190 ? 1 : 0;
  EXPECT_EQ(before_bar, 0);
  // Drawn and unselected: the box with its frame's extra column and row is
  // carried over from the front page, and nothing else.
  set(SEL, -2);
  radio_menu_draw(2);
  EXPECT_EQ(ds_rd8(DRAWN), 1);
  kit::VgaModel model;
  kit::paint_page(model, 0xA000, [](int px, int py) { return kit::row_marker(px, py, 0); });
  kit::paint_page(model, BACK, [](int px, int py) { return kit::row_marker(px, py, 1); });
  radio_menu_draw(0);
  EXPECT_EQ(ds_rd8(DRAWN), 1);
  const std::vector<uint8_t> kept = kit::page_pixels(BACK);
  int wrong = 0;
  // The page copy moves whole groups of four columns.
  for (int yy = 0; yy < 200; ++yy)
    for (int xx = 0; xx < 320; ++xx) {
      const bool inside = xx >= (x & ~3) && xx <= ((x + wd) | 3) && yy >= y && yy <= y + h;
      wrong += kept[static_cast<size_t>(yy * 320 + xx)] != kit::row_marker(xx, yy, inside ? 0 : 1) ? 1 : 0;
    }
  EXPECT_EQ(wrong, 0);
}


// From the pool file on, through the flight program's table as the step
// calls it: a wingman's call queued by the simulation and shown after its
// delay; the radio key opens the contact page, F1 asks for a contact
// report, the next key closes the menu with full redraws, and the answer
// follows in the bottom box.
TEST(RadioRun, CallsMenuAndAnswerThroughTheStepsTable) {
  kit::RadioWorld w{{{{7, 84}, "~wBandits at ~n o'clock!"}, {{7, 69}, "Ahead"}, {{5, 9}, "Nothing seen"}}};
  kit::SeamRecorder seam;
  seam.pass_built();
  seam.fake("vcr_redraw_all");
  seam.fake("redraw_all");
  kv_seam_t& k = kv_seam();
  const uint16_t player = w.plane({});
  const uint16_t mate = w.plane({.x = 1000, .partner = player});
  w.flight({player, mate}, 0);
  w.player(player);
  w.f().prog().put_str(LABEL, "F?:");
  w.f().prog().put_str(WIDTH_TEXT, "Radio");
  set(static_cast<uint16_t>(TITLE_IDS + 4), 60);
  w.f().prog().put_str(0x192B, ": ");  // after the speaker

  const uint16_t rec = w.record();
  ds_wr16(rec, static_cast<uint16_t>(-16384));
  ds_wr16(static_cast<uint16_t>(rec + 22), mate);
  flight_calls().radio_queue7(84, rec, 1);
  for (int frame = 0; frame < 7; ++frame) k.radio_tick();
  EXPECT_EQ(w.bottom_text(), "");
  k.radio_tick();
  EXPECT_EQ(w.bottom_text(), "g7.35: Bandits at g4.3 o'clock!");

  const uint16_t items = w.f().plant(std::vector<uint8_t>(16, 0));
  k.orders_reset();
  const int16_t n = k.orders_items(items, 8);
  ASSERT_EQ(n, 4);
  k.radio_menu_build(n, items);
  EXPECT_EQ(w.near_text(TITLE), "g7.60");
  EXPECT_EQ(line_of(w, 0), "F1:Ahead");
  EXPECT_EQ(line_of(w, 4), "g7.45");
  k.radio_menu_draw(2);
  EXPECT_EQ(k.radio_menu_key(24), 0);
  EXPECT_EQ(k.order_send(ds_rd16(items), 0), 1);
  EXPECT_EQ(k.radio_menu_key(0), -2);
  EXPECT_EQ(ds_rd8(SHOWN), 0);
  EXPECT_EQ(seam.of("vcr_redraw_all").size(), 1u);
  for (int frame = 0; frame < 8; ++frame) k.radio_tick();
  EXPECT_EQ(w.bottom_text(), "Nothing seen");
}

}  // namespace

}  // namespace test_flight_radio_menu
