// The string pool: loading it (and its two reports), texts by group and
// index with every lookup checked against the pool, and the word wrap of
// message texts with its stop for a word too wide.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mem.h"
#include "flight/str_pool.h"
#include "gfx/gfx_text.h"
#include "kit/kit_str_pool.h"
#include "kit/kit_synth.h"

namespace test_flight_str_pool {

namespace {

std::string far_text(far_ptr p) {
  std::string s;
  for (uint32_t i = 0; far_rd8(far_add(p, i)) != 0; ++i) s += static_cast<char>(far_rd8(far_add(p, i)));
  return s;
}

const std::vector<std::vector<std::string>> kPool = {
    {"Continue", "Quit"},
    {"Out of fuel", "", "Guns jammed"},
    {"Mayday"},
};

TEST(StrPool, TextsByGroupAndIndex) {
  kit::MsgGame g;
  g.load_pool(kPool);
  for (size_t gi = 0; gi < kPool.size(); ++gi)
    for (size_t i = 0; i < kPool[gi].size(); ++i) {
      const far_ptr t = str(static_cast<int16_t>(gi), static_cast<int16_t>(i));
      EXPECT_EQ(far_seg(t), cur_dgroup);
      EXPECT_EQ(far_text(t), kPool[gi][i]) << gi << "," << i;
    }
  EXPECT_EQ(far_text(str0(1)), "Quit");
  // Copies stay apart while the ring lasts.
  const far_ptr a = str(1, 0);
  const far_ptr b = str(1, 2);
  EXPECT_EQ(far_text(a), "Out of fuel");
  EXPECT_EQ(far_text(b), "Guns jammed");
}

TEST(StrPool, LookupsOutsideThePoolGiveEmptyTexts) {
  kit::MsgGame g;
  // Group 0: one good text; group 1's entry table lies past the end; the
  // second text of group 0 points past the end.
  kit::Bytes pool = kit::str_pool_bytes({{"Good", "Bad"}});
  // The second text's offset (entry table at byte 2) out of the pool.
  pool[4] = 0xF0;
  pool[5] = 0x00;
  g.put_file(kit::str_pool_file(pool));
  str_pool_load();
  struct Case {
    int16_t group, index;
    const char* want;
  };
  const Case cases[] = {
      {0, 0, "Good"}, {0, 1, ""},  {1, 0, ""},     {-1, 0, ""},
      {0, -1, ""},    {400, 0, ""}, {0, 30000, ""}, {32767, 32767, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(far_text(str(c.group, c.index)), c.want) << c.group << "," << c.index;
}

TEST(StrPool, ATextWithoutItsZeroEndsAtThePoolsEnd) {
  kit::MsgGame g;
  kit::Bytes pool = kit::str_pool_bytes({{"Hello"}});
  pool.pop_back();  // the last text loses its 0
  pool.push_back('!');
  g.put_file(kit::str_pool_file(pool));
  str_pool_load();
  EXPECT_EQ(far_text(str(0, 0)), "Hello!");
}

TEST(StrPool, LoadStopsOnAMissingOrShortFile) {
  struct Case {
    const char* what;
    bool present;
    kit::Bytes bytes;
    const char* line;
  };
  const kit::Bytes pool = kit::str_pool_bytes({{"abc"}});
  const Case cases[] = {
      {"missing", false, {}, "STRPOOL:92 "},
      {"no count", true, {0x05}, "STRPOOL:101 "},
      {"short body", true, kit::str_pool_file(pool, static_cast<int>(pool.size() + 1)), "STRPOOL:101 "},
  };
  for (const Case& c : cases) {
    kit::MsgGame g;
    if (c.present) g.put_file(c.bytes);
    const kit::Stop s = g.f().run([] { str_pool_load(); });
    EXPECT_EQ(s.console, std::string(c.line) + kit::SYNTH_ASSERT_DEFAULT + "\n") << c.what;
  }
  // A count whose entry size wraps in 16 bits gets no room at all.
  kit::MsgGame g;
  g.put_file(kit::str_pool_file(kit::Bytes(0xFFF8, 0)));
  const kit::Stop s = g.f().run([] { str_pool_load(); });
  EXPECT_EQ(s.fatal, "the string pool of 65528 bytes does not fit in memory");
}

// The lines a wrap leaves (the text cut at its 0 bytes) and its count.
struct Wrapped {
  std::vector<std::string> lines;
  int16_t count;
};
Wrapped wrap(kit::MsgGame& g, const std::string& text, int16_t width) {
  const uint16_t at = g.plant_str(text);
  const int16_t n = word_wrap(at, width);
  Wrapped w{{}, n};
  std::string cur;
  for (uint16_t i = 0; i <= text.size(); ++i) {
    const uint8_t c = ds_rd8(static_cast<uint16_t>(at + i));
    if (c == 0) {
      w.lines.push_back(cur);
      cur.clear();
    } else {
      cur += static_cast<char>(c);
    }
  }
  return w;
}

TEST(StrPool, WordWrapBreaksAtSpacesAndNewlines) {
  kit::MsgGame g;
  gfx_font_select(kit::SP_MSG_FONT_SLOT);  // 6 pixels a character
  struct Case {
    const char* text;
    int16_t width;
    std::vector<std::string> lines;
    int16_t count;
  };
  const Case cases[] = {
      {"", 60, {""}, 0},
      {"short", 60, {"short"}, 1},
      // A newline starts a line even where the text would fit.
      {"ab\ncd", 60, {"ab", "cd"}, 2},
      // "aaa bbb" is 42 pixels: broken at the first space; "bbb ccc" is
      // too wide again at the end and broken once more.
      {"aaa bbb ccc", 40, {"aaa", "bbb", "ccc"}, 3},
      // Exactly as wide as the width stays on the line, inside the text
      // and at its end.
      {"aaa bbb ccc", 42, {"aaa bbb", "ccc"}, 2},
      {"aaa bbb", 42, {"aaa bbb"}, 1},
      {"aaa bbb", 41, {"aaa", "bbb"}, 2},
      // The last line is broken once more at the end.
      {"aaaa bbbbbb", 40, {"aaaa", "bbbbbb"}, 2},
      {"one two three four five", 60, {"one two", "three four", "five"}, 3},
  };
  for (const Case& c : cases) {
    const Wrapped w = wrap(g, c.text, c.width);
    EXPECT_EQ(w.lines, c.lines) << c.text;
    EXPECT_EQ(w.count, c.count) << c.text;
  }
}

// A word wider than the width stops the wrap; so does one exactly as wide
// that follows a break ("as wide as the width or wider" after breaking).
TEST(StrPool, AWordTooWideStopsTheWrap) {
  for (const char* text : {"abcdefghijk rest", "ab abcdefghijk rest", "a bbbbbbbbbb c"}) {
    kit::MsgGame g;
    gfx_font_select(kit::SP_MSG_FONT_SLOT);
    const uint16_t at = g.plant_str(text);
    const kit::Stop s = g.f().run([at] { word_wrap(at, 60); });
    EXPECT_EQ(s.console, std::string("WRAP:219 ") + kit::SYNTH_ASSERT_DEFAULT + "\n") << text;
  }
  // One character narrower it is wrapped.
  kit::MsgGame g;
  gfx_font_select(kit::SP_MSG_FONT_SLOT);
  const Wrapped w = wrap(g, "a bbbbbbbbb c", 60);
  EXPECT_EQ(w.lines, (std::vector<std::string>{"a", "bbbbbbbbb", "c"}));
  EXPECT_EQ(w.count, 3);
}

}  // namespace

}  // namespace test_flight_str_pool
