// The text layouter: word placement (wrap, over-wide words, leading blanks,
// glued marks), the wrap of a text with its '$' breaks, measure mode
// against drawing, tl_format's fields and escapes, words longer than
// tl_word, tl_draw's hot spots and line count, and the two copies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/codeptr.h"
#include "core/mem.h"
#include "flight/dialog_item.h"
#include "flight/text_layout.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_text.h"
#include "kit/kit_dialog_pixels.h"

namespace test_flight_text_layout {

namespace {

constexpr uint8_t INK = 197;

// The font tl_draw selects (word 3F2Eh) is current for every case.
class TextLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    gfx_font_select(static_cast<int16_t>(ds_rd16(kit::DK_KV_FONT_WORDS[1])));
    drv_wr8(DRV_TEXT_FLAGS, 1);
    drv_wr8(DRV_TEXT_FG, INK);
    pen_ = g_.f().plant(std::vector<uint8_t>(4));
    // A canary after tl_word: the right edge is the next field.
    ds_wr8(static_cast<uint16_t>(KV_TL_WORD + TL_WORD_BYTES - 1), 0);
  }
  const kit::FontSpec& font() const { return g_.font(1); }
  int w(const std::string& s) const { return kit::model_text_width(font(), s); }
  void edges(int left, int right) {
    ds_wr16(KV_TL_LEFT, static_cast<uint16_t>(left));
    ds_wr16(KV_TL_RIGHT, static_cast<uint16_t>(right));
  }
  void pen(int x, int y) {
    ds_wr16(pen_, static_cast<uint16_t>(x));
    ds_wr16(static_cast<uint16_t>(pen_ + 2), static_cast<uint16_t>(y));
  }
  int px() const { return static_cast<int16_t>(ds_rd16(pen_)); }
  int py() const { return static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(pen_ + 2))); }
  uint16_t px_cell() const { return pen_; }
  uint16_t py_cell() const { return static_cast<uint16_t>(pen_ + 2); }

  kit::DialogKitGame g_;
  uint16_t pen_ = 0;
};

TEST_F(TextLayout, MeasurePlacesAWord) {
  struct Case {
    const char* what;
    std::string word;
    int start_x;
    int right_slack;  // right edge = start x + width of the word + slack
    bool wraps;
    std::string drawn;  // what is drawn at the pen after any wrap
  };
  const int left = 20;
  const Case cases[] = {
      {"fits exactly", "ABC ", 40, 0, false, "ABC "},
      {"one pixel short", "ABC ", 40, -1, true, "ABC "},
      {"blanks mid-line are drawn", "  AB", 40, 0, false, "  AB"},
      {"blanks at the left edge are skipped", "  AB", left, 0, false, "AB"},
      {"a wrapped word loses its blanks", "  AB", 40, -1, true, "AB"},
  };
  for (const Case& c : cases) {
    g_.reset_page();
    tl_init(0, 9, 1);
    drv_wr8(DRV_TEXT_FLAGS, 1);
    edges(left, c.start_x + w(c.word) + c.right_slack);
    pen(c.start_x, 50);
    const uint16_t word = g_.str(c.word);
    tl_measure(word, px_cell(), py_cell());
    const int x0 = c.wraps ? left : c.start_x, y0 = c.wraps ? 59 : 50;
    EXPECT_EQ(py(), y0) << c.what;
    EXPECT_EQ(px(), x0 + w(c.drawn)) << c.what;
    kit::PixelModel m;
    m.text(font(), c.drawn, x0, y0, INK);
    EXPECT_EQ(m.diff(g_.back_page()), "") << c.what;
  }
}

TEST_F(TextLayout, OverWideWordRunsPastTheRightEdgeFromTheLeft) {
  tl_init(0, 8, 0);
  edges(10, 30);
  const std::string word = "ABCDEFGHIJKLMNOP";
  ASSERT_GT(w(word), 20);
  // Mid-line it moves down to the left edge; at the left edge it stays.
  pen(25, 0);
  tl_measure(g_.str(word), px_cell(), py_cell());
  EXPECT_EQ(py(), 8);
  EXPECT_EQ(px(), 10 + w(word));
  pen(10, 0);
  tl_measure(g_.str(word), px_cell(), py_cell());
  EXPECT_EQ(py(), 8);
  EXPECT_EQ(px(), 10 + w(word));
}

TEST_F(TextLayout, CommaStaysOnTheLineOfTheWordBefore) {
  // "X, Y": the glued comma is drawn at the pen even when the rest wraps.
  tl_init(0, 9, 1);
  g_.reset_page();
  drv_wr8(DRV_TEXT_FLAGS, 1);
  edges(0, w("X") + w(",") + 2);
  pen(w("X"), 5);
  tl_measure(g_.str(",Y "), px_cell(), py_cell());
  kit::PixelModel m;
  m.text(font(), ",", w("X"), 5, INK);
  m.text(font(), "Y ", 0, 14, INK);
  EXPECT_EQ(m.diff(g_.back_page()), "");
  EXPECT_EQ(px(), w("Y "));
  // Through tl_format the comma of "X, Y" ends the first line.
  g_.reset_page();
  drv_wr8(DRV_TEXT_FLAGS, 1);
  kit::KitItem it;
  it.x = 0, it.y = 5, it.w = static_cast<int16_t>(w("X, ") + 1), it.h = 40;
  g_.set_item(it);
  tl_init(0, 9, 1);
  tl_format(make_far(cur_dgroup, g_.str("|X, Y")), 1, 0);
  kit::PixelModel m2;
  m2.text(font(), "X, ", 0, 5, INK);
  m2.text(font(), "Y", 0, 14, INK);
  EXPECT_EQ(m2.diff(g_.back_page()), "");
}

TEST_F(TextLayout, MeasureModeMovesThePenAsDrawingAndDrawsNothing) {
  const std::string text = "THE QUICK, BROWN FOX.  JUMPS$OVER THE LAZY DOG ,AND ON$";
  int pens[2][2] = {};
  for (int draw = 0; draw < 2; ++draw) {
    for (int engraved = 0; engraved < 2; ++engraved) {
      g_.reset_page();
      tl_init(static_cast<int16_t>(engraved), 7, static_cast<uint8_t>(draw));
      edges(30, 100);
      pen(30, 10);
      tl_wrap(g_.str(text), px_cell(), py_cell());
      if (engraved == 0) {
        pens[draw][0] = px();
        pens[draw][1] = py();
      } else {
        EXPECT_EQ(px(), pens[draw][0]);
        EXPECT_EQ(py(), pens[draw][1]);
      }
      if (draw == 0) {
        EXPECT_EQ(kit::PixelModel().diff(g_.back_page()), "");
      }
    }
  }
  EXPECT_EQ(pens[0][0], pens[1][0]);
  EXPECT_EQ(pens[0][1], pens[1][1]);
  EXPECT_GT(pens[0][1], 10 + 2 * 7);
}

TEST_F(TextLayout, WrapBreaksAtADollarInTheLastWord) {
  tl_init(0, 7, 0);
  edges(0, 300);
  // "AB CD$": "AB " then "CD", then the break.
  pen(0, 0);
  const uint16_t text = g_.str("AB CD$");
  tl_wrap(text, px_cell(), py_cell());
  EXPECT_EQ(px(), 0);
  EXPECT_EQ(py(), 7);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(text + 5)), 0) << "the $ is written over";
  // "A$B" breaks between the parts.
  pen(0, 0);
  tl_wrap(g_.str("A$B"), px_cell(), py_cell());
  EXPECT_EQ(px(), w("B"));
  EXPECT_EQ(py(), 7);
}

// tl_format's callback: 'N' gives "NAME", 'L' a text of 45 characters,
// anything else none.
std::string tl_cb_long(45, 'Q');
far_ptr tl_cb_name_text = 0, tl_cb_long_text = 0;
std::vector<int> tl_cb_seen;
uint32_t tl_cb_format(uint16_t c) {
  tl_cb_seen.push_back(c);
  if (c == 'N') return tl_cb_name_text;
  if (c == 'L') return tl_cb_long_text;
  return 0;
}

TEST_F(TextLayout, FormatSkipsTheTitleAndExpandsEscapes) {
  tl_cb_name_text = make_far(cur_dgroup, g_.str("NAME"));
  tl_cb_long_text = make_far(cur_dgroup, g_.str(tl_cb_long));
  const far_ptr cb = g_.f().register_routine(0x7A00'0010, codeptr_thunk<tl_cb_format>);
  struct Case {
    const char* what;
    std::string text;  // NULs as '\1'
    int count;
    bool callback;
    std::vector<std::string> lines;  // expected lines, plain (no line wraps here)
  };
  const Case cases[] = {
      {"title skipped", "TITLE|HELLO WORLD", 1, true, {"HELLO WORLD"}},
      {"no field: nothing", "TITLE ONLY", 1, true, {}},
      {"escape", "|TO %N NOW", 1, true, {"TO NAME NOW"}},
      {"escape without callback", "|TO %N NOW", 1, false, {"TO %N NOW"}},
      {"escape of nothing", "|A%XB", 1, true, {"AB"}},
      {"escape at the end", "|AB%", 1, true, {"AB"}},
      {"dollar breaks", "|ONE$TWO", 1, true, {"ONE", "TWO"}},
      {"second segment after the NUL", "|ONE|SKIPPED\1TWO\1THREE", 2, true, {"ONE TWO"}},
      {"the first segment's NUL", "|ONE\1TWO", 2, true, {"ONE TWO"}},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    for (char& ch : text)
      if (ch == '\1') ch = '\0';
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    const uint16_t at = g_.f().plant(bytes);
    g_.reset_page();
    drv_wr8(DRV_TEXT_FLAGS, 1);
    kit::KitItem it;
    it.x = 10, it.y = 20, it.w = 280, it.h = 100;
    g_.set_item(it);
    tl_init(0, 9, 1);
    tl_format(make_far(cur_dgroup, at), static_cast<int8_t>(c.count), c.callback ? cb : 0);
    kit::PixelModel m;
    for (size_t i = 0; i < c.lines.size(); ++i) m.text(font(), c.lines[i], 10, 20 + 9 * static_cast<int>(i), INK);
    EXPECT_EQ(m.diff(g_.back_page()), "") << c.what;
  }
}

TEST_F(TextLayout, LongWordsGoOutInPiecesOfNineteen) {
  tl_cb_long_text = make_far(cur_dgroup, g_.str(tl_cb_long));
  const far_ptr cb = g_.f().register_routine(0x7A00'0010, codeptr_thunk<tl_cb_format>);
  const std::string word(50, 'W');
  for (const std::string& body : {"|" + word, std::string("|%L")}) {
    kit::KitItem it;
    it.x = 0, it.y = 0, it.w = 1000, it.h = 100;
    g_.set_item(it);
    tl_init(0, 9, 0);
    ds_wr16(KV_TL_RIGHT, 0x7777);
    tl_format(make_far(cur_dgroup, g_.str(body)), 1, cb);
    // The field after tl_word is untouched: the right edge tl_format set.
    EXPECT_EQ(ds_rd16(KV_TL_RIGHT), 999) << body;
  }
  // Every character is laid out: the pen of a measured 50-character word.
  tl_init(0, 9, 1);
  g_.reset_page();
  drv_wr8(DRV_TEXT_FLAGS, 1);
  kit::KitItem it;
  it.x = 0, it.y = 0, it.w = 320, it.h = 100;
  g_.set_item(it);
  tl_format(make_far(cur_dgroup, g_.str("|" + std::string(30, 'W'))), 1, 0);
  kit::PixelModel m;
  m.text(font(), std::string(30, 'W'), 0, 0, INK);
  EXPECT_EQ(m.diff(g_.back_page()), "");
}

// tl_draw's callback: 'b' gives a text, the others make hot spots.
far_ptr tl_cb_draw_text = 0;
std::vector<std::pair<int, int>> tl_cb_draw_seen;
uint16_t tl_cb_draw(uint16_t c, uint16_t item) {
  tl_cb_draw_seen.emplace_back(c, item);
  return c == 'b' ? far_off(tl_cb_draw_text) : uint16_t{0};
}

TEST_F(TextLayout, DrawMakesHotSpotsAndCountsLines) {
  tl_cb_draw_text = make_far(cur_dgroup, g_.str("OR "));
  tl_cb_draw_seen.clear();
  const far_ptr cb = g_.f().register_routine(0x7A00'0020, codeptr_thunk<tl_cb_draw>);
  // Items: 0 the origin; 1 ('a'), 3 ('c') and 4 ('d') hot spots; 2 ('b')
  // gives a text.
  const uint16_t items = g_.f().plant(std::vector<uint8_t>(ITEM_SIZE * 5));
  ds_wr16(items, 5);
  ds_wr16(static_cast<uint16_t>(items + 2), 7);
  const uint16_t label1 = g_.str("YES"), label3 = g_.str("NO");
  ds_wr16(static_cast<uint16_t>(items + ITEM_SIZE + ITEM_PARAM), label1);
  ds_wr16(static_cast<uint16_t>(items + 3 * ITEM_SIZE + ITEM_PARAM), label3);
  const uint16_t t1 = g_.str("PRESS %a"), t2 = g_.str("%b %c TO GO %d");
  const uint16_t list = g_.f().plant({static_cast<uint8_t>(t1), static_cast<uint8_t>(t1 >> 8),
                                      static_cast<uint8_t>(t2), static_cast<uint8_t>(t2 >> 8), 0, 0});
  const int x = 40, y = 30;
  // Right edge: "PRESS " and YES fit; " ", "OR ", " " and NO fit after
  // (the blank before an escape is a word of its own); " TO " wraps.
  const int after_yes = x + w("PRESS ") + w("YES") + 5;
  const int at_no = after_yes + w(" ") + w("OR ") + w(" ");
  const int right = at_no + w("NO") + 5 + 1;
  g_.reset_page();
  const int16_t lines = tl_draw(items, 1, cb, list, x, y, static_cast<int16_t>(right));
  EXPECT_EQ(lines, 2);
  // Item 1 ('a'): at the pen after "PRESS ", relative to item 0.
  auto rd = [&](int i, uint16_t f) { return static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(items + ITEM_SIZE * i + f))); };
  EXPECT_EQ(rd(1, ITEM_X), x + w("PRESS ") - 5 - 1);
  EXPECT_EQ(rd(1, ITEM_Y), y - 3 - 7);
  EXPECT_EQ(rd(1, ITEM_W), w("YES") + 4);
  EXPECT_EQ(rd(1, ITEM_H), 9);
  EXPECT_EQ(rd(1, ITEM_EXTRA), 1);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(items + ITEM_SIZE + ITEM_MASK)), 0x43);
  // Item 3 ('c') after " OR ", still on the first line.
  EXPECT_EQ(rd(3, ITEM_X), at_no - 5 - 1);
  EXPECT_EQ(rd(3, ITEM_Y), y - 3 - 7);
  EXPECT_EQ(rd(3, ITEM_W), w("NO") + 4);
  // Item 4 ('d', no label) on the second line after "TO GO ".
  EXPECT_EQ(rd(4, ITEM_X), x + w("TO GO ") - 5 - 1);
  EXPECT_EQ(rd(4, ITEM_Y), y + 11 - 3 - 7);
  EXPECT_EQ(rd(4, ITEM_W), 4);
  // The callback saw the letters in order with their items; 'b' kept its
  // item as it was.
  ASSERT_EQ(tl_cb_draw_seen.size(), 4u);
  EXPECT_EQ(tl_cb_draw_seen[0], (std::pair<int, int>{'a', items + ITEM_SIZE}));
  EXPECT_EQ(tl_cb_draw_seen[1], (std::pair<int, int>{'b', items + 2 * ITEM_SIZE}));
  EXPECT_EQ(rd(2, ITEM_W), 0);
}

TEST_F(TextLayout, DrawLeavesEscapesBeyondADialogsItems) {
  tl_cb_draw_seen.clear();
  const far_ptr cb = g_.f().register_routine(0x7A00'0020, codeptr_thunk<tl_cb_draw>);
  const uint16_t items = g_.f().plant(std::vector<uint8_t>(ITEM_SIZE * TL_HOT_MAX_ITEM));
  const uint16_t t = g_.str("%a%~%A%b");
  const uint16_t list = g_.f().plant({static_cast<uint8_t>(t), static_cast<uint8_t>(t >> 8), 0, 0});
  // First index 39: 'a' is item 39, the last a dialog holds; '~', 'A' and
  // 'b' (item 40) name none.
  tl_draw(items, 39, cb, list, 0, 0, 300);
  ASSERT_EQ(tl_cb_draw_seen.size(), 1u);
  EXPECT_EQ(tl_cb_draw_seen[0].second, items + ITEM_SIZE * 39);
  // An empty list uses no line.
  const uint16_t none = g_.f().plant({0, 0});
  EXPECT_EQ(tl_draw(items, 0, cb, none, 0, 0, 300), 0);
}

uint32_t tl_cb_align(uint16_t c) { return c == 'N' ? tl_cb_name_text : 0; }

TEST_F(TextLayout, AlignJoinsStringsAndLineWidthCopies) {
  tl_cb_name_text = make_far(cur_dgroup, g_.str("NAME"));
  const far_ptr cb = g_.f().register_routine(0x7A00'0030, codeptr_thunk<tl_cb_align>);
  const std::string src("HI %N\0SEE %X\0UNUSED", 19);
  const uint16_t at = g_.f().plant(std::vector<uint8_t>(src.begin(), src.end()));
  const uint16_t out = g_.f().plant(std::vector<uint8_t>(40, 0xEE));
  EXPECT_EQ(tl_align(make_far(cur_dgroup, out), make_far(cur_dgroup, at), 2, cb), make_far(cur_dgroup, out));
  std::string got;
  for (uint16_t i = 0; ds_rd8(static_cast<uint16_t>(out + i)) != 0; ++i) got += static_cast<char>(ds_rd8(static_cast<uint16_t>(out + i)));
  EXPECT_EQ(got, "HI NAME SEE ");
  const uint16_t dst = g_.f().plant(std::vector<uint8_t>(8, 0xEE));
  tl_line_width(make_far(cur_dgroup, dst), make_far(cur_dgroup, g_.str("ABC")));
  EXPECT_EQ(ds_rd32(dst), 0x00434241u);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(dst + 4)), 0xEE);
  tl_init(1, 13, 0);
  EXPECT_EQ(tl_reset(), 13);
}

}  // namespace

}  // namespace test_flight_text_layout
