// The shell's small services: checked near allocation and its stops, far
// fills and copies, number texts and case changes, the clip, the ten-pass
// wipe paced by the timer, the near queue, and service sides.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "campaign/service_side.h"
#include "campaign/shell_util.h"
#include "core/layout.h"
#include "core/mem.h"
#include "kit/kit_layout.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_util.h"

namespace test_campaign_shell_util {

namespace {

using kit::lm_stop_text;

// Reads up to the first zero byte, so a text shows only what comes before its terminator; bytes
// left behind it in the buffer go unseen.
std::string ds_text(uint16_t off) {
  std::string s;
  while (ds_rd8(off) != 0) s += static_cast<char>(ds_rd8(off++));
  return s;
}

// A 40-byte data-segment buffer holding s.
uint16_t buffer(kit::LmGame& g, const std::string& s) { return g.str(s + std::string(40 - s.size(), '\0')); }

// Each stop text is a module prefix followed by the line number of the check, so a test appends
// the line to tell one stop from another in the same module.
const std::string XMEM = "M4E8B.C:", QUEUE = "M4E88.C:";

TEST(ShellUtil, XmallocStopsOnZeroAndOnARefusal) {
  kit::LmGame g;
  EXPECT_EQ(lm_stop_text([] { xmalloc(0); }), XMEM + "206");
  // 0xFFF0 bytes is 16 short of a whole 64K segment, so this request gets past the zero check and
  // is refused by the allocation itself, at a different line.
  EXPECT_EQ(lm_stop_text([] { xmalloc(0xFFF0); }), XMEM + "208");
  const uint16_t a = xmalloc(10), b = xmalloc(10);
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  // Either block may come first; the only demand is that the two 10-byte ranges do not overlap.
  EXPECT_TRUE(a + 10 <= b || b + 10 <= a);
  xfree(a);
  xfree(b);
}

TEST(ShellUtil, FillsAndCopiesKeepTheirOffsetsIn16Bits) {
  kit::LmGame g;
  const uint16_t p = buffer(g, "abcdefgh");
  // Only b, c and d are cleared: a before the range and e after it show that neither end is
  // overrun. The result is the destination offset, not the end.
  EXPECT_EQ(memzero(static_cast<uint16_t>(p + 1), 3), p + 1);
  EXPECT_EQ(g.mains().bytes_at(p, 6), std::string("a\0\0\0ef", 6));

  // Four bytes from offset FFFEh: the last two land at offsets 0 and 1 of
  // the same segment.
  const uint16_t seg = 0x6000;
  const uint16_t offs[6] = {0xFFFD, 0xFFFE, 0xFFFF, 0x0000, 0x0001, 0x0002};
  // The bytes at FFFDh and 0002h lie just outside the fill and must keep 0x11, on both sides of
  // the wrap.
  for (uint16_t o : offs) fp_wr8(seg, o, 0x11);
  fmemset(make_far(seg, 0xFFFE), 0x7E, 4);
  const uint8_t want[6] = {0x11, 0x7E, 0x7E, 0x7E, 0x7E, 0x11};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(fp_rd8(seg, offs[i]), want[i]) << std::hex << offs[i];

  // Upward, byte by byte: a copy one byte up repeats the first byte.
  const uint16_t q = buffer(g, "xyz123");
  // Each step reads the byte the previous step wrote: x goes to offsets 1, 2, 3 and 4 in turn, and
  // only the 3 at offset 5 survives. A copy that handled overlap would give xxyz13 instead.
  fmemcpy(make_far(cur_dgroup, static_cast<uint16_t>(q + 1)), make_far(cur_dgroup, q), 4);
  EXPECT_EQ(ds_text(q), "xxxxx3");
}

TEST(ShellUtil, NumberTexts) {
  kit::LmGame g;
  kit::plant_lm_suffixes();
  const uint16_t b = buffer(g, "");
  EXPECT_EQ(ds_text(str_int(b, -305)), "-305");
  ds_wr8(b, 0);
  EXPECT_EQ(ds_text(str_cat_int(str_int(b, 7), 12)), "712");

  // The last digit picks the suffix, except that 11 to 13 take the general one, also above a
  // hundred: 111 and 113 use index 3, while 123 and 1001 go by their last digit.
  const struct {
    int16_t n;
    int suffix;  // index into LM_SUFFIX_TEXTS
  } rows[] = {{1, 0},  {2, 1},  {3, 2},  {4, 3},   {11, 3}, {12, 3}, {13, 3}, {21, 0},
              {22, 1}, {111, 3}, {0, 3}, {113, 3}, {123, 2}, {10, 3}, {1001, 0}};
  for (const auto& r : rows) {
    str_int(b, r.n);
    EXPECT_EQ(ds_text(str_ordinal(b, r.n)), std::to_string(r.n) + kit::LM_SUFFIX_TEXTS[r.suffix]) << r.n;
  }
}

TEST(ShellUtil, CaseChangesInPlace) {
  kit::LmGame g;
  // A letter starts a word at the beginning of the text or after a space or hyphen; a digit or a
  // dot does not, so the y and z of x1y.z stay small. The remaining letters are lowered.
  const struct {
    uint16_t (*fn)(uint16_t);
    const char *in, *out;
  } rows[] = {
      {str_capitalize, "BIG-TOP TEN", "Big-Top Ten"},
      {str_capitalize, "a  b--c", "A  B--C"},
      {str_capitalize, "x1y.z", "X1y.z"},
      {str_upper, "Mix 9-z", "MIX 9-Z"},
      {str_lower, "Mix 9-Z", "mix 9-z"},
  };
  for (const auto& r : rows) {
    const uint16_t s = g.str(r.in);
    EXPECT_EQ(r.fn(s), s);
    EXPECT_EQ(ds_text(s), r.out) << r.in;
  }
}

TEST(ShellUtil, AssertIndex) {
  kit::LmGame g;
  // The index passes when 0 <= index < count, so a count of 0 admits nothing. The pair -128 and
  // 127 would slip through if the difference were taken in 8 bits, where -255 wraps to 1.
  const struct {
    int8_t index, count;
    bool stops;
  } rows[] = {{0, 5, false}, {4, 5, false}, {5, 5, true}, {-1, 5, true}, {0, 0, true}, {-128, 127, true}, {126, 127, false}};
  for (const auto& r : rows) {
    int16_t got = 0;
    EXPECT_EQ(lm_stop_text([&] { got = assert_index(r.index, r.count); }), r.stops ? XMEM + "66" : "(no stop)")
        << int{r.index} << " of " << int{r.count};
    if (!r.stops) {
      EXPECT_EQ(got, 1);
    }
  }
}

TEST(ShellUtil, TimerCountdownAndTheClip) {
  kit::LmGame g;
  ds_wr16(layout_var(G_timer_countdown), 1234);
  EXPECT_EQ(timer_countdown(), 1234);

  // Marks one byte more on each side than the clip occupies; the outer two must still read 0xAA
  // afterwards.
  for (uint16_t o = 0x2302; o <= 0x230D; ++o) ds_wr8(o, 0xAA);
  lm_clip_full();
  // The explicit length is needed because the text holds zero bytes, which would otherwise end it
  // early.
  const std::string want("\xAA\x01\x00\x00\x3F\x01\x00\x00\xC7\x00\x01\xAA", 12);
  EXPECT_EQ(g.mains().bytes_at(0x2302, 12), want);

  {
    kit::LayoutSpec plan;
    plan.absent_vars = {G_timer_countdown};
    const auto t = kit::make_layout(plan);
    kit::UseLayout use(t.get());
    EXPECT_NE(lm_stop_text([] { timer_countdown(); }).find("timer_countdown is not part of"), std::string::npos);
  }
}

struct Wipe : ::testing::Test {
  kit::LmGame g;
  kit::LmTicks ticks;
  kit::LmCopyRects copies;
};

TEST_F(Wipe, RowsGoInTenPassesOfFiveTicks) {
  wipe_rect(8, 20, 40, 25);
  EXPECT_EQ(kit::LmTicks::count(), 50u);
  // Pass p (after 5p ticks) copies rows 20 + p, 30 + p, 40 + p up to row 44.
  std::vector<kit::LmCopyCall> want;
  // The last row is 20 + 25 - 1 = 44. Passes 0 to 4 copy three rows each and passes 5 to 9 two,
  // since 45 is already outside: 25 copies, one per row.
  for (int p = 0; p < 10; ++p)
    for (int y = 20 + p; y <= 44; y += 10)
      want.push_back({8, static_cast<int16_t>(y), 40, 1, static_cast<uint64_t>(5 * p)});
  ASSERT_EQ(copies.calls().size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    const kit::LmCopyCall& c = copies.calls()[i];
    EXPECT_EQ(std::vector<int64_t>({c.x, c.y, c.w, c.h, static_cast<int64_t>(c.ticks)}),
              std::vector<int64_t>({want[i].x, want[i].y, want[i].w, want[i].h, static_cast<int64_t>(want[i].ticks)}))
        << "copy " << i;
  }
  EXPECT_EQ(timer_countdown(), 0);
}

TEST_F(Wipe, NothingToCopyStillWaitsTenTimesFiveTicks) {
  const struct {
    int16_t w, h;
  } rows[] = {{40, 0}, {0, 25}, {0, 0}};
  for (const auto& r : rows) {
    // The three cases share one fixture and the tick count keeps running, so each is measured from
    // its own start.
    const uint64_t before = kit::LmTicks::count();
    wipe_rect(0, 100, r.w, r.h);
    EXPECT_EQ(kit::LmTicks::count() - before, 50u) << r.w << " x " << r.h;
    EXPECT_TRUE(copies.calls().empty());
  }
}

uint16_t q_count(uint16_t q) { return ds_rd16(static_cast<uint16_t>(q + Q_COUNT)); }

std::vector<uint16_t> walk(uint16_t q) {
  std::vector<uint16_t> items;
  q_rewind(q);
  // A zero from q_next marks the sentinel and ends the walk; the size limit keeps a damaged ring
  // from looping forever. The cursor is left moved, so callers rewind before stepping.
  for (uint16_t it; (it = q_next(q)) != 0 && items.size() < 10;) items.push_back(it);
  return items;
}

TEST(Queue, AppendsAtTheEndWhereverTheCursorIs) {
  kit::LmGame g;
  const uint16_t q = q_new();
  EXPECT_EQ(q_count(q), 0);
  EXPECT_TRUE(walk(q).empty());
  EXPECT_EQ(q_at_end(q), 1);  // the empty ring: the sentinel's next is itself

  EXPECT_EQ(q_append(q, 0x1111), 0x1111);
  q_append(q, 0x2222);
  q_rewind(q);
  EXPECT_EQ(q_next(q), 0x1111);  // the cursor in the middle
  q_append(q, 0x3333);
  EXPECT_EQ(q_count(q), 3);
  EXPECT_EQ(walk(q), (std::vector<uint16_t>{0x1111, 0x2222, 0x3333}));

  q_rewind(q);
  EXPECT_EQ(q_at_end(q), 0);
  q_next(q);
  q_next(q);
  EXPECT_EQ(q_at_end(q), 0);
  EXPECT_EQ(q_next(q), 0x3333);
  EXPECT_EQ(q_at_end(q), 1);
  EXPECT_EQ(q_next(q), 0);       // the sentinel
  EXPECT_EQ(q_next(q), 0x1111);  // and round again
  EXPECT_EQ(lm_stop_text([&] { q_delete(q); }), "(no stop)");
}

TEST(Queue, Stops) {
  kit::LmGame g;
  const uint16_t q = q_new();
  q_append(q, 0x10);
  // Zero is what q_next gives at the sentinel, so it cannot be stored as an item. The stop comes
  // before the count changes.
  EXPECT_EQ(lm_stop_text([&] { q_append(q, 0); }), QUEUE + "102");
  EXPECT_EQ(q_count(q), 1);
  EXPECT_EQ(lm_stop_text([] { q_delete(0); }), QUEUE + "156");
  // A count that does not match the nodes.
  ds_wr16(static_cast<uint16_t>(q + Q_COUNT), 2);
  EXPECT_EQ(lm_stop_text([&] { q_delete(q); }), QUEUE + "158");
}

TEST(ServiceSide, ByCode) {
  // The code is signed, and every negative value falls in with 0 to 2. The rows sit at the edges
  // of the ranges, up to 11, from where no side is given.
  const struct {
    int8_t code;
    uint8_t side;
  } rows[] = {{-128, 1}, {-1, 1}, {0, 1}, {2, 1},  {3, 0},  {4, 0},   {5, 2},  {7, 2},
              {8, 3},    {9, 4},  {10, 5}, {11, SIDE_NONE}, {100, SIDE_NONE}, {127, SIDE_NONE}};
  for (const auto& r : rows) EXPECT_EQ(service_side(r.code), r.side) << int{r.code};
}

}  // namespace

}  // namespace test_campaign_shell_util
