#include <gtest/gtest.h>

#include <string>

#include "core/mem.h"
#include "dos/rtl_printf.h"
#include "kit/kit.h"
#include "kit/kit_printf.h"

namespace test_dos_rtl_scanf {

namespace {

class RtlSscanf : public ::testing::Test {
 protected:
  void SetUp() override { kit::catch_fatal_and_exit(); }
  kit::PrintfProgram p;
  // Eight destination words, all AAAAh.
  uint16_t w = p.prog().plant_words({0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA});
  uint16_t at(int i) const { return static_cast<uint16_t>(w + 2 * i); }
  uint16_t word(int i) const { return ds_rd16(at(i)); }

  int16_t scan(const std::string& input, const std::string& fmt, const dos_args& args = {}) {
    return rtl_sscanf(p.prog().plant_str(input), p.fmt(fmt), args);
  }
};

}  // namespace

TEST_F(RtlSscanf, DecimalAndStringWithWhiteSpace) {
  EXPECT_EQ(scan("  12 abc", "%d %s", {at(0), at(2)}), 2);
  EXPECT_EQ(word(0), 12);
  EXPECT_EQ(p.prog().str_at(at(2)), "abc");

  EXPECT_EQ(scan("", "%d", {at(0)}), -1);
  EXPECT_EQ(scan(" \t\r\n", "%d", {at(0)}), -1);
  EXPECT_EQ(scan("7", "%d %d", {at(0), at(1)}), 1);  // the input ends after one
  EXPECT_EQ(scan("", "%*d"), -1);
  EXPECT_EQ(scan("5", "%*d %d", {at(1)}), 0);  // a suppressed one was made
  EXPECT_EQ(scan("1 2", "%*d %d", {at(1)}), 1);
  EXPECT_EQ(word(1), 2);
}

TEST_F(RtlSscanf, NumbersInEveryBaseWithWidthAndSign) {
  EXPECT_EQ(scan("-1F ff 17 +9 0x10", "%X %x %o %u %i", {at(0), at(1), at(2), at(3), at(4)}), 5);
  EXPECT_EQ(word(0), 0xFFE1);
  EXPECT_EQ(word(1), 0xFF);
  EXPECT_EQ(word(2), 15);
  EXPECT_EQ(word(3), 9);
  EXPECT_EQ(word(4), 0);  // no prefix: "0" then 'x' ends the number

  // Width counts the sign.
  EXPECT_EQ(scan("-1234", "%3d%d", {at(0), at(1)}), 2);
  EXPECT_EQ(word(0), static_cast<uint16_t>(-12));
  EXPECT_EQ(word(1), 34);

  // Longs: 'l', 'D', 'U' store the high word too; plain d only the low one.
  EXPECT_EQ(scan("-70000 70000 65537 70000", "%ld %D %U %d", {at(0), at(2), at(4), at(6)}), 4);
  EXPECT_EQ(uint32_t{word(0)} | uint32_t{word(1)} << 16, static_cast<uint32_t>(-70000));
  EXPECT_EQ(uint32_t{word(2)} | uint32_t{word(3)} << 16, 70000u);
  EXPECT_EQ(word(4), 1);
  EXPECT_EQ(word(5), 1);
  EXPECT_EQ(word(6), static_cast<uint16_t>(70000));
  EXPECT_EQ(word(7), 0xAAAA);

  // No digit stops the scan; so does a sign alone.
  EXPECT_EQ(scan("4 9", "%d %o", {at(0), at(1)}), 1);
  EXPECT_EQ(scan("- 3", "%d", {at(0)}), 0);
}

TEST_F(RtlSscanf, LiteralsCharactersStringsAndCount) {
  EXPECT_EQ(scan("x=5%", "x=%d%%", {at(0)}), 1);
  EXPECT_EQ(word(0), 5);
  EXPECT_EQ(scan("y=5", "x=%d", {at(0)}), 0);

  // 'c' takes white space and stores no NUL; 's' stops at white space.
  const uint16_t c1 = p.prog().plant_str("##"), c3 = p.prog().plant_str("#####");
  const uint16_t s2 = p.prog().plant_str("#####"), s = p.prog().plant_str("#####");
  EXPECT_EQ(scan(" abcdef gh", "%c%3c%2s%s%n", {c1, c3, s2, s, at(0)}), 4);
  EXPECT_EQ(p.prog().str_at(c1), " #");
  EXPECT_EQ(p.prog().str_at(c3), "abc##");
  EXPECT_EQ(p.prog().str_at(s2), "de");
  EXPECT_EQ(p.prog().str_at(s), "f");
  EXPECT_EQ(word(0), 7);  // 'n' is not counted

  // 'c' at the end of the input ends the scan.
  EXPECT_EQ(scan("5", "%d%c", {at(0), at(1)}), 1);
  // An unknown letter stops.
  EXPECT_EQ(scan("1 2 3", "%d %q %d", {at(0), at(1)}), 1);
}

TEST_F(RtlSscanf, FarPointersTakeTwoWords) {
  const far_ptr dst = make_far(0x5000, 0x0020);
  far_wr32(dst, 0);
  EXPECT_EQ(scan("12 34 56", "%Fd %FNd %NFld", {dos_far(dst), at(0), dos_far(dst + 2)}), 3);
  EXPECT_EQ(far_rd16(dst), 12);
  EXPECT_EQ(word(0), 34);
  EXPECT_EQ(far_rd16(dst + 2), 56);
  EXPECT_EQ(far_rd16(dst + 4), 0);
}

TEST_F(RtlSscanf, TooManyPointersStopTheGame) {
  std::string f32, f33;
  for (int i = 0; i < 32; ++i) f32 += "%*d%d";
  f33 = f32 + "%d";
  dos_args args;
  for (int i = 0; i < 32; ++i) args.push(at(0));
  const uint16_t sp = dg_sp;
  EXPECT_EQ(scan("1 2", f32, args), 1);
  EXPECT_EQ(dg_sp, sp);
  EXPECT_EQ(kit::fatal_message([&] { scan("1", f33, args); }), RTL_MSG_SSCANF_ARGS);
  EXPECT_EQ(kit::fatal_message([&] { scan("1", f32.substr(4) + "%Fd", args); }), RTL_MSG_SSCANF_ARGS);
  EXPECT_STREQ(RTL_MSG_SSCANF_ARGS, "sscanf: too many arguments");
}

}  // namespace test_dos_rtl_scanf
