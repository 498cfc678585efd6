// The standard library functions: the sort's exact order of equal keys,
// the random sequence, long rotation and absolute value, the environment.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/layout.h"
#include "core/prog.h"
#include "dos/rtl_stdlib.h"
#include "kit/kit.h"
#include "kit/kit_stdlib.h"

namespace test_dos_rtl_stdlib {

namespace {

// Runs the sort, random, rotate, absolute-value and getenv routines and compares their results
// with fixed values or, for the sort, with a separate model. A test that works on planted data
// builds a StdlibProgram first, because that traps fatal stops, fills the character table and
// registers the comparison the sort calls by far pointer. Data is then planted in the emulated
// data segment, handed over as a 16-bit offset and read back from there. The last test skips
// StdlibProgram and selects real program layouts by id.
struct StdlibProgram {
  explicit StdlibProgram(int id = PROG_INTRO) : p(kit::stdlib_spec(id)) {
    kit::catch_fatal_and_exit();
    kit::plant_ctype_std(p);
    kit::register_qs_cmp();
  }
  kit::SynthProgram p;
};

// Keys drawn from a small range so that most of them repeat; ids number
// the elements in their starting order.
std::vector<kit::SortElem> keys(std::initializer_list<int16_t> k) {
  std::vector<kit::SortElem> v;
  for (int16_t x : k) v.push_back({x, static_cast<uint8_t>(v.size())});
  return v;
}
std::vector<kit::SortElem> pseudo_random(size_t n, int16_t range, uint32_t seed) {
  std::vector<kit::SortElem> v;
  for (size_t i = 0; i < n; ++i) {
    // The 32-bit product wraps, and the key comes from the high half. Seed 1 gives 1103527590,
    // whose high word 16838 modulo 4 makes the first key 2. A fixed seed repeats the same array on
    // each run.
    seed = seed * 1103515245u + 12345u;
    // The id has 8 bits, so n must stay at or below 256 for ids to be distinct; the longest case
    // here has 200.
    v.push_back({static_cast<int16_t>((seed >> 16) % uint32_t(range)), static_cast<uint8_t>(i)});
  }
  return v;
}

TEST(RtlQsort, ThreeWordsComeOutInOrder) {
  StdlibProgram t;
  const uint16_t base = t.p.plant_words({3, 1, 2});
  rtl_qsort(base, 3, 2, kit::QS_CMP_FAR);
  EXPECT_EQ(ds_rd16(base), 1);
  EXPECT_EQ(ds_rd16(base + 2), 2);
  EXPECT_EQ(ds_rd16(base + 4), 3);
}

// Equal keys end where the library's steps leave them, and the comparisons
// are the library's, call by call; odd widths swap a single byte first.
TEST(RtlQsort, EqualKeysAndEveryComparisonFollowTheModel) {
  const std::vector<std::vector<kit::SortElem>> cases = {
      keys({}),
      keys({5}),
      keys({2, 1}),
      keys({1, 1}),
      keys({2, 2, 1}),
      keys({1, 1, 1, 1}),
      keys({3, 1, 3, 1, 3, 1, 3}),
      keys({0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
      keys({9, 8, 7, 6, 5, 4, 3, 2, 1, 0, -1}),
      keys({-3, 7, -3, 7, 0, 0, 7, -3, 0, 7, -3, 0}),
      pseudo_random(40, 4, 1),
      pseudo_random(97, 6, 7),
      pseudo_random(200, 200, 3),
  };
  for (uint16_t width : {uint16_t{4}, uint16_t{3}}) {
    for (const auto& c : cases) {
      StdlibProgram t;
      const uint16_t base = kit::plant_sort_array(t.p, c, width);
      rtl_qsort(base, static_cast<uint16_t>(c.size()), width, kit::QS_CMP_FAR);
      const kit::QsModelResult want = kit::qs_model(c);
      SCOPED_TRACE(testing::Message() << "width " << width << ", " << c.size() << " elements");
      // Elements are compared with their ids, so two equal keys in swapped places fail even though
      // the keys alone look sorted.
      EXPECT_EQ(kit::read_sort_array(base, c.size(), width), want.order);
      EXPECT_EQ(kit::qs_cmp_calls(), want.calls);
      // Checks the model itself: without this, a model and a sort that were wrong in the same way
      // would agree.
      for (size_t i = 1; i < want.order.size(); ++i) ASSERT_LE(want.order[i - 1].key, want.order[i].key);
    }
  }
}

TEST(RtlQsort, WidthZeroDoesNothingAndAnUnknownComparisonStops) {
  StdlibProgram t;
  const uint16_t base = kit::plant_sort_array(t.p, keys({3, 2, 1}), 4);
  // A marker in the sort's width variable. It survives only if width 0 returns before the variable
  // is written, and the unregistered comparison is not reached either.
  ds_wr16(t.p.var(G_Uqs_width), 0x7777);
  rtl_qsort(base, 3, 0, 0x0BAD'0BAD);
  EXPECT_EQ(ds_rd16(t.p.var(G_Uqs_width)), 0x7777);
  EXPECT_EQ(kit::read_sort_array(base, 3, 4), keys({3, 2, 1}));
  EXPECT_NE(kit::fatal_message([&] { rtl_qsort(base, 3, 4, 0x0BAD'0BAD); }), "(no fatal)");
}

TEST(RtlRand, SeedOneGivesTheLibrarySequence) {
  StdlibProgram t;
  rtl_srand(1);
  EXPECT_EQ(ds_rd32(t.p.var(G_Urand_seed)), 1u);
  EXPECT_EQ(rtl_rand(), 346);
  EXPECT_EQ(rtl_rand(), 130);
  EXPECT_EQ(rtl_rand(), 10982);
  // The seed is zero-extended and the result keeps 15 bits.
  ds_wr32(t.p.var(G_Urand_seed), 0xFFFFFFFF);
  // The seed was all ones beforehand, so writing just the low word would leave FFFFh above it, and
  // sign extension would give the same wrong value.
  rtl_srand(0xFFFF);
  EXPECT_EQ(ds_rd32(t.p.var(G_Urand_seed)), 0x0000FFFFu);
  for (int i = 0; i < 1000; ++i) ASSERT_LE(rtl_rand(), 0x7FFF);
}

TEST(RtlLong, RotateAndAbsolute) {
  struct Rot {
    uint32_t v;
    uint16_t n;
    uint32_t want;
  };
  // The count works modulo 32: 33 acts as 1, and FFFCh leaves 28, which is the same as four bits
  // to the right, so 12345678h becomes 81234567h.
  for (const Rot& r : {Rot{0x80000001, 1, 0x00000003}, Rot{0x12345678, 4, 0x23456781}, Rot{0x12345678, 0, 0x12345678},
                       Rot{0x12345678, 32, 0x12345678}, Rot{0x80000001, 33, 0x00000003},
                       Rot{0x12345678, 0xFFFC, 0x81234567}})
    EXPECT_EQ(rtl__lrotl(r.v, r.n), r.want) << std::hex << r.v << " by " << r.n;
  EXPECT_EQ(rtl_labs(-5), 5);
  EXPECT_EQ(rtl_labs(70000), 70000);
  // The most negative value has no positive counterpart in 32 bits and comes back unchanged.
  EXPECT_EQ(rtl_labs(INT32_MIN), INT32_MIN);
}

class RtlGetenv : public testing::TestWithParam<int> {};

TEST_P(RtlGetenv, FindsNameEqualsValueCaseSensitively) {
  StdlibProgram t(GetParam());
  kit::plant_environ(t.p, {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\DOS", "PATHX=no", "EMPTY="});
  // Offset 0 means not found, while a variable with an empty value still has an offset; the marker
  // text keeps the two apart.
  auto get = [&](const std::string& name) {
    const uint16_t v = rtl_getenv(t.p.plant_str(name));
    return v == 0 ? std::string("(none)") : t.p.str_at(v);
  };
  EXPECT_EQ(get("PATH"), "C:\\DOS");
  EXPECT_EQ(get("PATHX"), "no");
  EXPECT_EQ(get("path"), "(none)");
  // PAT is a prefix of two entries, so a match needs the equals sign right after the name.
  EXPECT_EQ(get("PAT"), "(none)");
  EXPECT_EQ(get("COMSPEC"), "C:\\COMMAND.COM");
  EXPECT_EQ(get("EMPTY"), "");
  EXPECT_EQ(get(""), "(none)");
  EXPECT_EQ(rtl_getenv(0), 0);
}

INSTANTIATE_TEST_SUITE_P(IntroAndShell, RtlGetenv, testing::Values(PROG_INTRO, PROG_LM));

// The flight program has no environment, the mission shell no random
// generator and the intro no sort: the real layouts stop there.
TEST(RtlStdlib, RealLayoutsStopWhereAProgramLacksTheVariable) {
  // No StdlibProgram is built here, so the trap for fatal stops has to be set by hand.
  kit::catch_fatal_and_exit();
  prog_test_set_current(PROG_KV);
  EXPECT_EQ(kit::fatal_message([] { rtl_getenv(0x100); }), "shared global environ is not part of kv (symbols_layout)");
  prog_test_set_current(PROG_LM);
  EXPECT_EQ(kit::fatal_message([] { rtl_rand(); }), "shared global _rand_seed is not part of lm (symbols_layout)");
  prog_test_set_current(PROG_INTRO);
  EXPECT_EQ(kit::fatal_message([] { rtl_qsort(0x100, 3, 2, kit::QS_CMP_FAR); }),
            "shared global _qs_width is not part of intro (symbols_layout)");
  // The current program is global state; clearing it keeps intro from staying selected for later
  // tests.
  prog_test_set_current(0);
}

}  // namespace

}  // namespace test_dos_rtl_stdlib
