/*
 * Checks the conversions between numbers and text against tables of inputs and expected results.
 * The fixture holds one program image and one destination string in it; number conversions write
 * there and return its offset, while text conversions read strings planted for each call. The
 * white-space test edits the program's character table midway, so its later checks depend on that
 * order.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/mem.h"
#include "dos/rtl_conv.h"
#include "kit/kit.h"
#include "kit/kit_printf.h"

namespace test_dos_rtl_conv {

namespace {

class RtlConv : public ::testing::Test {
 protected:
  void SetUp() override { kit::catch_fatal_and_exit(); }
  kit::PrintfProgram p;
  // Declared after p because its initialiser plants the string in that program. The longest
  // result, 32 binary digits and a NUL, fits in the 40 characters.
  uint16_t dst = p.prog().plant_str(std::string(40, '#'));
  std::string text() const { return p.prog().str_at(dst); }
};

}  // namespace

TEST_F(RtlConv, NumberToTextSignedOnlyInRadixTen) {
  struct Row {
    int which;  // 0 itoa, 1 ltoa, 2 ultoa
    int64_t value;
    int16_t radix;
    const char* want;
  };
  // At radix 16 an int of -1 is taken as the 16-bit 65535, "ffff", and a long as 32 bits,
  // "ffffffff". Radices 0, 1 and 37 give empty text, yet the call still returns dst.
  const Row rows[] = {
      {0, -1, 16, "ffff"},  {0, -1, 10, "-1"},      {0, -1, 37, ""},     {0, 5, 1, ""},
      {0, 5, 2, "101"},     {0, 0, 10, "0"},        {0, -32768, 10, "-32768"}, {0, 35, 36, "z"},
      {0, -8, 8, "177770"}, {1, -1, 16, "ffffffff"}, {1, INT32_MIN, 10, "-2147483648"},
      {1, 123456789, 36, "21i3v9"}, {1, 0, 0, ""}, {2, 0xFFFFFFFF, 10, "4294967295"},
      {2, 0x80000000, 2, "10000000000000000000000000000000"},
  };
  for (const Row& r : rows) {
    uint16_t got = 0;
    if (r.which == 0) got = rtl_itoa(static_cast<int16_t>(r.value), dst, r.radix);
    if (r.which == 1) got = rtl_ltoa(static_cast<int32_t>(r.value), dst, r.radix);
    if (r.which == 2) got = rtl_ultoa(static_cast<uint32_t>(r.value), dst, r.radix);
    EXPECT_EQ(got, dst);
    EXPECT_EQ(text(), r.want) << r.which << " " << r.value << " radix " << r.radix;
  }
}

TEST_F(RtlConv, TextToNumberSkipsTheProgramsWhiteSpace) {
  struct Row {
    const char* in;
    int32_t want;
  };
  const Row rows[] = {
      {" \t\n-123x", -123}, {"+45", 45}, {"--5", 0}, {"abc", 0}, {"", 0},
      {"2147483647", INT32_MAX}, {"4294967297", 1},  // no overflow check: it wraps
  };
  for (const Row& r : rows) EXPECT_EQ(rtl_atol(p.prog().plant_str(r.in)), r.want) << r.in;
  // 99999 - 65536 is 34463, which as a signed word is -31073.
  EXPECT_EQ(rtl_atoi(p.prog().plant_str("99999")), static_cast<int16_t>(99999));

  // White space is what the program's table says it is.
  kit::set_ctype(p.prog(), '\t', 0);
  // From here the tab no longer counts as space, so it ends the number before its first digit and
  // gives 0, while underscores are skipped.
  kit::set_ctype(p.prog(), '_', CTYPE_SPACE);
  EXPECT_EQ(rtl_atol(p.prog().plant_str("\t7")), 0);
  EXPECT_EQ(rtl_atol(p.prog().plant_str("__7")), 7);
}

}  // namespace test_dos_rtl_conv
