#include <gtest/gtest.h>

#include <string>

#include "core/mem.h"
#include "dos/rtl_string.h"
#include "kit/kit.h"
#include "kit/kit_heap.h"

namespace test_dos_rtl_string {

namespace {

class RtlString : public ::testing::Test {
 protected:
  void SetUp() override { kit::catch_fatal_and_exit(); }
  kit::SynthProgram prog{kit::rtl_spec()};

  // n bytes at a data-segment offset, as a string (NULs included).
  std::string bytes_at(uint16_t off, uint32_t n) const {
    std::string s;
    for (uint32_t i = 0; i < n; ++i) s += static_cast<char>(ds_rd8(static_cast<uint16_t>(off + i)));
    return s;
  }
};

}  // namespace

TEST_F(RtlString, MemmoveShiftsWithoutSmearingMemcpyCopiesWordByWordForward) {
  const uint16_t a = prog.plant_str("0123456789");
  EXPECT_EQ(rtl_memmove(static_cast<uint16_t>(a + 1), a, 10), a + 1);
  EXPECT_EQ(bytes_at(a, 11), "00123456789");

  // The same overlap through memcpy: each word is read after the previous
  // word's write, so every second byte repeats.
  const uint16_t b = prog.plant_str("0123456789");
  EXPECT_EQ(rtl_memcpy(static_cast<uint16_t>(b + 1), b, 10), b + 1);
  EXPECT_EQ(bytes_at(b, 11), "00113355779");

  // Odd count: the last byte alone; nothing past n.
  const uint16_t c = prog.plant_str("abcdefg");
  const uint16_t d = prog.plant_str("-------+");
  rtl_memcpy(d, c, 7);
  EXPECT_EQ(bytes_at(d, 8), "abcdefg+");
  rtl_memmove(d, c, 0);
  EXPECT_EQ(bytes_at(d, 8), "abcdefg+");
}

TEST_F(RtlString, RunsPastTheSegmentEndContinueAtItsStart) {
  prog.put_str(0xFFFC, "wrapping");  // "wrap" at FFFCh-FFFFh, "ping" at 0000h
  EXPECT_EQ(prog.str_at(0), "ping");
  EXPECT_EQ(rtl_strlen(0xFFFC), 8);
  EXPECT_EQ(rtl_strchr(0xFFFC, 'n'), 0x0002);
  EXPECT_EQ(rtl_strrchr(0xFFFC, 'p'), 0x0000);
  EXPECT_EQ(rtl_strchr(0xFFFC, 0), 0x0004);
  EXPECT_EQ(rtl_memchr(0xFFFC, 'i', 6), 0x0001);

  const uint16_t dst = prog.plant_str(std::string(12, '.'));
  EXPECT_EQ(rtl_strcpy(dst, 0xFFFC), dst);
  EXPECT_EQ(prog.str_at(dst), "wrapping");

  // Into the wrap: a word written at FFFFh puts its high byte at 0000h.
  const uint16_t src = prog.plant_str("ABCDE");
  rtl_memcpy(0xFFFF, src, 5);
  EXPECT_EQ(bytes_at(0xFFFF, 5), "ABCDE");
  EXPECT_EQ(ds_rd8(0x0000), 'B');
  rtl_memset(0xFFFE, 'z', 4);
  EXPECT_EQ(bytes_at(0xFFFE, 4), "zzzz");
  rtl_memmove(0xFFFD, src, 5);
  EXPECT_EQ(bytes_at(0xFFFD, 5), "ABCDE");

  prog.put_str(0xFFFE, "abcd");
  EXPECT_EQ(rtl_strrev(0xFFFE), 0xFFFE);
  EXPECT_EQ(bytes_at(0xFFFE, 4), "dcba");
  EXPECT_EQ(rtl_strupr(0xFFFE), 0xFFFE);
  EXPECT_EQ(bytes_at(0xFFFE, 4), "DCBA");
}

TEST_F(RtlString, ASegmentWithoutNulStopsTheScanAfterOneRound) {
  rtl_memset(0, 'x', 0xFFFF);
  ds_wr8(0xFFFF, 'x');
  EXPECT_EQ(rtl_strlen(0x1234), 0xFFFF);
  EXPECT_EQ(rtl_strchr(0x1234, 'y'), 0);
  EXPECT_EQ(rtl_strcmp(0x1234, 0x5678), 0);  // the same bytes all the way round
}

TEST_F(RtlString, Comparisons) {
  struct Case {
    const char* a;
    const char* b;
    int cmp, icmp;
  };
  const Case cases[] = {
      {"abc", "abd", -1, -1},
      {"b", "a", 1, 1},
      {"abc", "abc", 0, 0},
      {"ab", "abc", -'c', -'c'},              // a ends first: minus b's byte
      {"\xFF", "a", 0xFF - 'a', 0xFF - 'A'},  // unsigned bytes
      {"Hello", "hELLO", 'H' - 'h', 0},
      {"", "x", -'x', -0x78},            // at a's end b's byte is not folded
      {"a", "", 'a', 'A'},               // folded to upper case ...
      {"[", "a", '[' - 'a', '[' - 'A'},  // ... which puts '[' above letters
  };
  for (const Case& c : cases) {
    const uint16_t a = prog.plant_str(c.a), b = prog.plant_str(c.b);
    EXPECT_EQ(rtl_strcmp(a, b), c.cmp) << c.a << " / " << c.b;
    EXPECT_EQ(rtl_stricmp(a, b), c.icmp) << c.a << " / " << c.b;
  }
  const uint16_t a = prog.plant_str("abcX"), b = prog.plant_str("ABCY");
  EXPECT_EQ(rtl_strnicmp(a, b, 0), 0);
  EXPECT_EQ(rtl_strnicmp(a, b, 3), 0);
  EXPECT_EQ(rtl_strnicmp(a, b, 4), 'X' - 'Y');
  EXPECT_EQ(rtl_strnicmp(a, b, 100), 'X' - 'Y');
}

TEST_F(RtlString, CopiesAndSearches) {
  // strncpy pads a short source and adds no NUL to a long one.
  const uint16_t dst = prog.plant_str("ZZZZZZZ");
  EXPECT_EQ(rtl_strncpy(dst, prog.plant_str("ab"), 5), dst);
  EXPECT_EQ(bytes_at(dst, 7), std::string("ab\0\0\0ZZ", 7));
  const uint16_t dst2 = prog.plant_str("ZZZZZZZ");
  rtl_strncpy(dst2, prog.plant_str("abcdef"), 3);
  EXPECT_EQ(bytes_at(dst2, 7), "abcZZZZ");

  const uint16_t buf = prog.plant_str(std::string(16, '#'));
  rtl_strcpy(buf, prog.plant_str("flight"));
  EXPECT_EQ(rtl_strcat(buf, prog.plant_str(".dat")), buf);
  EXPECT_EQ(prog.str_at(buf), "flight.dat");
  EXPECT_EQ(rtl_stpcpy(buf, prog.plant_str("abc")), buf + 3);
  EXPECT_EQ(bytes_at(buf, 5), std::string("abc\0h", 5));

  const uint16_t s = prog.plant_str("a.b.c");
  EXPECT_EQ(rtl_strchr(s, '.'), s + 1);
  EXPECT_EQ(rtl_strrchr(s, '.'), s + 3);
  EXPECT_EQ(rtl_strchr(s, 0x012E), s + 1);  // the low byte is the character
  EXPECT_EQ(rtl_strchr(s, 0), s + 5);
  EXPECT_EQ(rtl_strrchr(s, 0), s + 5);
  EXPECT_EQ(rtl_strchr(s, 'x'), 0);
  EXPECT_EQ(rtl_strrchr(s, 'x'), 0);
  EXPECT_EQ(rtl_memchr(s, 'c', 4), 0);  // only within n bytes
  EXPECT_EQ(rtl_memchr(s, 'c', 5), s + 4);
  EXPECT_EQ(rtl_memchr(s, 'a', 0), 0);

  const uint16_t hay = prog.plant_str("ababc");
  EXPECT_EQ(rtl_strstr(hay, prog.plant_str("abc")), hay + 2);
  EXPECT_EQ(rtl_strstr(hay, prog.plant_str("")), hay);
  EXPECT_EQ(rtl_strstr(hay, prog.plant_str("abd")), 0);
  EXPECT_EQ(rtl_strstr(hay, prog.plant_str("ababcx")), 0);  // longer than hay

  const uint16_t up = prog.plant_str("az AZ 09 {\xE4}");
  EXPECT_EQ(rtl_strupr(up), up);
  EXPECT_EQ(prog.str_at(up), "AZ AZ 09 {\xE4}");
  const uint16_t rev = prog.plant_str("abc");
  rtl_strrev(rev);
  EXPECT_EQ(prog.str_at(rev), "cba");

  const uint16_t fill = prog.plant_str("........");
  EXPECT_EQ(rtl_setmem_ds(fill, 3, 0x141), fill);  // setmem: (dst, n, value), low byte
  EXPECT_EQ(prog.str_at(fill), "AAA.....");
}

TEST_F(RtlString, MovedataWrapsEachOffsetInsideItsOwnSegment) {
  const uint16_t src_seg = 0x3000, dst_seg = 0x5000;
  fp_wr8(src_seg, 0xFFFF, 'a');
  fp_wr8(src_seg, 0x0000, 'b');
  fp_wr8(src_seg, 0x0001, 'c');
  fp_wr8(src_seg, 0x0002, 'd');
  fp_wr8(src_seg, 0x0003, 'e');
  lin_wr8(0x40000, '!');  // what an unwrapped source would read
  rtl_movedata(src_seg, 0xFFFF, dst_seg, 0xFFFE, 5);
  EXPECT_EQ(fp_rd8(dst_seg, 0xFFFE), 'a');
  EXPECT_EQ(fp_rd8(dst_seg, 0xFFFF), 'b');
  EXPECT_EQ(fp_rd8(dst_seg, 0x0000), 'c');
  EXPECT_EQ(fp_rd8(dst_seg, 0x0001), 'd');
  EXPECT_EQ(fp_rd8(dst_seg, 0x0002), 'e');
  EXPECT_EQ(lin_rd8(0x60000), 0);
}

TEST_F(RtlString, CaseConversionFollowsTheProgramsTable) {
  kit::plant_ctype_letters(prog);
  EXPECT_EQ(rtl_toupper(-1), -1);
  EXPECT_EQ(rtl_tolower(-1), -1);
  EXPECT_EQ(rtl_toupper('a'), 'A');
  EXPECT_EQ(rtl_tolower('Q'), 'q');
  EXPECT_EQ(rtl_toupper('A'), 'A');
  EXPECT_EQ(rtl_toupper('1'), '1');
  EXPECT_EQ(rtl_toupper(0x0161), 'A');  // the low byte
  EXPECT_EQ(rtl_toupper(0xFF), 0xFF);   // not -1: a character

  // The table decides, not the character: a class byte the program changed.
  kit::set_ctype(prog, '[', CTYPE_UPPER);
  kit::set_ctype(prog, 'z', 0);
  EXPECT_EQ(rtl_tolower('['), '{');
  EXPECT_EQ(rtl_toupper('z'), 'z');
}

}  // namespace test_dos_rtl_string
