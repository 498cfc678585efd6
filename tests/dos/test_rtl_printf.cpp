/*
 * Checks the printf family from the formatter up to the stream calls. Most tests plant a format in
 * the program's data segment, lay out argument words behind it and compare both the text and the
 * returned count. Formatting depends on a class table in the program image, which some tests alter
 * for their own instance. Lower-level tests watch the pieces handed to an output routine and the
 * argument block built on the program's stack. The last fixture sends the same formatting through
 * standard output and files.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <type_traits>

#include "core/layout.h"
#include "core/mem.h"
#include "dos/rtl_printf.h"
#include "dos/rtl_stdio.h"
#include "kit/kit.h"
#include "kit/kit_enh.h"
#include "kit/kit_printf.h"
#include "kit/kit_stdio.h"

namespace test_dos_rtl_printf {

// A long or a far pointer never passes as one argument word.
static_assert(!std::is_constructible_v<dos_arg, uint32_t>);
// `long` is listed beside the fixed-width types because its size differs between hosts. Accepting
// any of these would silently put one word where the format reads two, and shift every argument
// after it.
static_assert(!std::is_constructible_v<dos_arg, long>);
static_assert(!std::is_constructible_v<dos_arg, int64_t>);
static_assert(!std::is_constructible_v<dos_arg, bool>);
// A host pointer has no offset in the data segment, so text must be planted first and passed as
// that offset.
static_assert(!std::is_constructible_v<dos_arg, const char*>);
static_assert(std::is_constructible_v<dos_arg, dos_long> && std::is_constructible_v<dos_arg, dos_far>);

namespace {

class RtlPrintf : public ::testing::Test {
 protected:
  void SetUp() override { kit::catch_fatal_and_exit(); }
  kit::PrintfProgram p;
};

struct Case {
  // The arguments are program words: strings are offsets, and a long or far pointer takes two
  // words, low one first.
  const char* fmt;
  dos_args args;
  const char* want;
};

void expect_cases(kit::PrintfProgram& p, std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    const auto r = p.sprintf(c.fmt, c.args);
    EXPECT_EQ(r.text, c.want) << "format " << c.fmt;
    // The count is compared with the text actually produced, so a wrong text and a wrong count are
    // reported separately.
    EXPECT_EQ(r.result, static_cast<int16_t>(r.text.size())) << "format " << c.fmt;
  }
}

}  // namespace

TEST_F(RtlPrintf, IntegersWidthPrecisionAndFlags) {
  // "%ld" given the plain words 0 and 1 joins them, low word first, into 1 * 65536 + 0. A negative
  // width from '*' means left alignment, and a precision of -1 counts as none, so 0 still prints.
  // "%+u" prints a sign here, which standard C does not.
  expect_cases(p, {
      {"%5d|", {-42}, "  -42|"},
      {"%-5d|", {-42}, "-42  |"},
      {"%05d", {-42}, "-0042"},
      {"%-05d|", {-42}, "-42  |"},  // '0' after '-' is ignored
      {"%d %u %x %X %o", {0xFFFF, 0xFFFF, 0xBEEF, 0xBEEF, 8}, "-1 65535 beef BEEF 10"},
      {"%+u", {5}, "+5"},
      {"%+x %+o", {255, 8}, "ff 10"},
      {"%+d %+d % d %+ d % +d", {5, -5, 5, 5, 5}, "+5 -5  5 +5 +5"},
      {"%#x %#X %#x %#o %#.3o %#5o|", {255, 255, 0, 8, 8, 8}, "0xff 0XFF 0 010 010   010|"},
      {"%#08x|%#-8x|", {255, 255}, "0x0000ff|0xff    |"},
      {"[%.0d] [%+.0d] [%.0x]", {0, 0, 0}, "[] [+] []"},
      {"%.3d %5.3d %05.3d %.3d", {7, 7, 7, -7}, "007   007   007 -007"},
      {"%ld %ld %lu %lx %lX", {0, 1, dos_long(-70000), dos_long(0xFFFFFFFFu), dos_long(0xFFFFFFFFu), dos_long(0x12AB34CDu)},
       "65536 -70000 4294967295 ffffffff 12AB34CD"},
      {"%hd %ld", {0xFFFF, dos_long(65536)}, "-1 65536"},
      {"%*d|%*d|%.*d|%.*d", {5, 42, -5, 42, 4, 42, -1, 0}, "   42|42   |0042|0"},
      {"%0*d", {4, 7}, "0007"},
  });
}

TEST_F(RtlPrintf, CharactersStringsAndPointers) {
  const uint16_t abc = p.prog().plant_str("abcdef");
  const far_ptr far_text = make_far(0x5000, 0x0010);
  // Four bytes, so the NUL after "far" is copied too. "%.2s" on a null pointer gives "<n" because
  // the precision also cuts the substitute text.
  for (uint16_t i = 0; i < 4; ++i) far_wr8(far_text + i, static_cast<uint8_t>("far"[i]));
  expect_cases(p, {
      {"%c%3c|%-3c|", {'A', 'B', 'C'}, "A  B|C  |"},
      {"%s %.3s %8s| %-8s| %05.2s|", {abc, abc, abc, abc, abc}, "abcdef abc   abcdef| abcdef  |    ab|"},
      {"%s %.2s %Fs %Fs", {0, 0, dos_far(0), dos_far(far_text)}, "<nil> <n <nil> far"},
      {"%Ns %lFs", {abc, dos_far(far_text)}, "abcdef far"},
      {"%p %Fp %+p %6p|", {0x12, dos_far(0xABCD, 0x0012), 1, 0xA}, "0012 ABCD:0012 +0001   000A|"},
      {"100%% done", {}, "100% done"},
  });
  // A character conversion always gives one byte, a NUL too.
  const auto r = p.sprintf("a%cb", {0});
  EXPECT_EQ(r.result, 3);
  // Read directly, since a NUL in the middle ends the text when it is taken as a string.
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(p.out() + 2)), 'b');
}

// Output from the faulty '%' onwards is copied as it stands, including later conversions that
// would be valid: in the first row "%d" and "%%" stay unconverted although arguments were given.
TEST_F(RtlPrintf, BadConversionPrintsTheRestOfTheFormatUnchanged) {
  kit::set_vpr_class(p.prog(), 'k', 24);  // a class above 23
  expect_cases(p, {
      {"x%0-5d then %d and %%", {1, 2}, "x%0-5d then %d and %%"},
      {"100%", {}, "100%"},
      {"%q%d", {}, "%q%d"},  // no role
      {"%kd", {}, "%kd"},
      {"%5-d", {}, "%5-d"},
      {"%.5.d", {}, "%.5.d"},
      {"%l5d", {}, "%l5d"},
      {"%*5d", {3}, "%*5d"},
      {"%.**d", {}, "%.**d"},
      {"%5\x7f", {}, "%5\x7f"},
      {"%5\x80z", {}, "%5\x80z"},
      {"%\x1f", {}, "%\x1f"},
  });
}

TEST_F(RtlPrintf, CountConversionStoresTheCharactersProducedSoFar) {
  // The second word is a sentinel for the short form, which must store a single word.
  const uint16_t n = p.prog().plant_words({0xAAAA, 0xBBBB});
  const far_ptr fn = make_far(0x5000, 0x0100);
  far_wr32(fn, 0xCCCCDDDD);
  // 100 characters first: past the 80-byte buffer's first hand-over.
  const std::string head(100, '.');
  // The count of 100 includes the 80 characters already handed over and the 20 still waiting. The
  // "!" makes it 101 for the far pointer, whose two old words are both replaced.
  const auto r = p.sprintf(head + "%n!%lFn", {n, dos_far(fn)});
  EXPECT_EQ(r.text, head + "!");
  EXPECT_EQ(ds_rd16(n), 100);
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(n + 2)), 0xBBBB);  // no long flag: one word
  EXPECT_EQ(far_rd32(fn), 101u);                             // long: a high word of 0
}

TEST_F(RtlPrintf, OutputGoesOutInBufferFullsAndAFailureGivesMinusOne) {
  const uint16_t args = p.prog().plant_words({7});
  const std::string text(170, 'x');
  const uint16_t f = p.fmt(text + "%d");
  kit::vpr_pieces() = {};
  // 170 letters and the digit make 171 characters, which leave as 80, 80 and 11. The second
  // argument is passed through to the output routine untouched.
  EXPECT_EQ(rtl___vprinter(kit::vpr_record, 0x1234, f, args), 171);
  const auto& rec = kit::vpr_pieces();
  ASSERT_EQ(rec.pieces.size(), 3u);
  EXPECT_EQ(rec.pieces[0], std::string(80, 'x'));
  EXPECT_EQ(rec.pieces[1], std::string(80, 'x'));
  EXPECT_EQ(rec.pieces[2], std::string(10, 'x') + "7");
  EXPECT_EQ(rec.args[0], 0x1234);

  // A refused piece does not stop the formatting; the result is -1.
  kit::vpr_pieces() = {};
  // An answer of 0 means the piece was refused. The three pieces still arrive, so the failure is
  // remembered until the end and not acted on at once.
  kit::vpr_pieces().answer = 0;
  EXPECT_EQ(rtl___vprinter(kit::vpr_record, 0, f, args), -1);
  EXPECT_EQ(kit::vpr_pieces().pieces.size(), 3u);

  // Nothing to print: no piece at all.
  kit::vpr_pieces() = {};
  EXPECT_EQ(rtl___vprinter(kit::vpr_record, 0, p.fmt(""), args), 0);
  EXPECT_TRUE(kit::vpr_pieces().pieces.empty());
}

TEST_F(RtlPrintf, ArgumentWordsAreCountedAndLaidOutInOrder) {
  // Word by word: %d 1, %ld 2, %Fs 2, %c 1, %*d 2, %.*x 2, %Fp 2, %p 1, %ln 1, %Fn 2, %s 1, %% 0
  // and %hd 1, together 18. For %ln the long size describes the target, not the near pointer,
  // which stays one word.
  EXPECT_EQ(rtl_va_count(p.fmt("%d %ld %Fs %c %*d %.*x %Fp %p %ln %Fn %s %% %hd")), 18);
  EXPECT_EQ(rtl_va_count(p.fmt("%d %q %d")), 1);  // a bad conversion ends the count
  EXPECT_EQ(rtl_va_count(p.fmt("plain")), 0);

  const uint16_t sp = dg_sp;
  // The long splits into 2 and 3, the far pointer into offset 4 and segment 5, so the words read 1
  // to 5. The format asks for no more, and the 9 is dropped.
  const uint16_t block = rtl_va_from_list(p.fmt("%d %ld %Fs"), {1, dos_long(0x00030002u), dos_far(0x0005, 0x0004), 9});
  // The block takes one word more than its five arguments: 5 * 2 + 2 = 12 bytes. Below, three
  // words take 8 bytes by the same rule.
  EXPECT_EQ(dg_sp, static_cast<uint16_t>(sp - (5 * 2 + 2)));
  EXPECT_EQ(block, dg_sp);
  for (uint16_t i = 0; i < 5; ++i) EXPECT_EQ(ds_rd16(static_cast<uint16_t>(block + 2 * i)), i + 1);

  const uint16_t words[3] = {0x1111, 0x2222, 0x3333};
  const uint16_t b2 = rtl_va_words(0, words, 3);
  EXPECT_EQ(b2, static_cast<uint16_t>(block - 8));
  EXPECT_EQ(ds_rd16(b2), 0x1111);
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(b2 + 4)), 0x3333);
  // These two builders leave their blocks on the program's stack, so the caller has to restore
  // dg_sp.
  dg_sp = sp;

  // The host-argument entries leave dg_sp as they found it, and missing
  // host arguments read as 0.
  EXPECT_EQ(p.sprintf("%d %d", {5}).text, "5 0");
  EXPECT_EQ(dg_sp, sp);
}

TEST_F(RtlPrintf, VsprintfAndVprinterTakeAnArgumentListInTheDataSegment) {
  const uint16_t name = p.prog().plant_str("lm");
  // The long's words are 0x0000 and 0x0002, giving 2 * 65536 = 131072; the last word is the letter
  // 'A'.
  const uint16_t list = p.prog().plant_words({name, 0x0000, 0x0002, 0x41});
  EXPECT_EQ(rtl_vsprintf(p.out(), p.fmt("%s=%ld%c"), list), 10);
  EXPECT_EQ(p.prog().str_at(p.out()), "lm=131072A");
}

TEST_F(RtlPrintf, SprintfWritesTheWholeTextTheBoundedFormCutsIt) {
  const uint16_t s = p.prog().plant_str("0123456789");
  // The '#' fill shows where writing stopped: 12 characters and a NUL use offsets 0 to 12, so
  // offset 13 must be untouched.
  p.prog().put_str(p.out(), std::string(20, '#'));
  EXPECT_EQ(rtl_sprintf(p.out(), p.fmt("<%s>"), {s}), 12);
  EXPECT_EQ(p.prog().str_at(p.out()), "<0123456789>");
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(p.out() + 13)), '#');

  p.prog().put_str(p.out(), std::string(20, '#'));
  // The size includes the NUL, so 6 leaves room for 5 characters. The result is the number stored,
  // not the length the full text would have had.
  EXPECT_EQ(rtl_sprintf_bounded(p.out(), 6, p.fmt("<%s>"), {s}), 5);
  EXPECT_EQ(p.prog().str_at(p.out()), "<0123");
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(p.out() + 6)), '#');
  // Longer than one 80-byte piece, and a room of just the NUL.
  EXPECT_EQ(rtl_sprintf_bounded(p.out(), 90, p.fmt("%100d"), {1}), 89);
  // "%100d" puts 99 spaces before the 1, and only 89 characters fit.
  EXPECT_EQ(p.prog().str_at(p.out()), std::string(89, ' '));
  EXPECT_EQ(rtl_sprintf_bounded(p.out(), 1, p.fmt("abc"), {}), 0);
  EXPECT_EQ(p.prog().str_at(p.out()), "");
}

TEST_F(RtlPrintf, TooManyArgumentsAndFloatingPointStopTheGame) {
  std::string f64, f65;
  for (int i = 0; i < 64; ++i) f64 += "%d";
  f65 = f64 + "%d";
  // 64 argument words are the limit. The empty list is no error, since missing ones read as 0.
  EXPECT_EQ(p.sprintf(f64, {}).text, std::string(64, '0'));
  EXPECT_EQ(kit::fatal_message([&] { rtl_sprintf(p.out(), p.fmt(f65), {}); }), RTL_MSG_PRINTF_ARGS);
  // The limit counts words, not conversions: dropping one "%d" leaves 63, and "%ld" adds two, for
  // 65.
  EXPECT_EQ(kit::fatal_message([&] { rtl_sprintf(p.out(), p.fmt(f64.substr(2) + "%ld"), {}); }),
            RTL_MSG_PRINTF_ARGS);
  EXPECT_EQ(kit::fatal_message([&] { rtl_sprintf(p.out(), p.fmt("%d %f"), {1}); }), RTL_MSG_PRINTF_FLOAT);
  // Counting the arguments is enough to stop on a floating-point conversion, so no text need be
  // produced first.
  EXPECT_EQ(kit::fatal_message([&] { rtl_va_count(p.fmt("%5.2e")); }), RTL_MSG_PRINTF_FLOAT);
  EXPECT_STREQ(RTL_MSG_PRINTF_ARGS, "printf: too many arguments");
  EXPECT_STREQ(RTL_MSG_PRINTF_FLOAT, "printf : floating point formats not linked");
}

TEST_F(RtlPrintf, TheClassTableIsTheProgramsOwn) {
  // Classes are read from the program's table: give 'y' the role of 'd'
  // and take 'd' away.
  kit::set_vpr_class(p.prog(), 'y', VPR_DEC);
  // Without a role "%d" becomes a bad conversion, and is therefore printed as written.
  kit::set_vpr_class(p.prog(), 'd', kit::VPR_NO_ROLE);
  EXPECT_EQ(p.sprintf("%y %d", {-3}).text, "-3 %d");
  // The hexadecimal digits come from the conversion character: 'Z' - 17h
  // is 'C'.
  kit::set_vpr_class(p.prog(), 'Z', VPR_HEX);
  // 0x5A - 0x17 is 0x43, so digits from ten up start at 'C' and 0xAB becomes "CD". The '#' prefix
  // repeats the conversion character, hence "0Z".
  EXPECT_EQ(p.sprintf("%Z %#Z", {0xAB, 0xAB}).text, "CD 0ZCD");
}

TEST(RtlPrintfLayout, AFormatWithoutConversionsNeedsNoClassTable) {
  kit::catch_fatal_and_exit();
  kit::SynthSpec setup = kit::printf_spec();
  // Marks the class table as having no known place in this program, so any lookup in it stops with
  // a message naming it.
  setup.layout.unknown_vars.push_back(G_Uvpr_class);
  kit::PrintfProgram p(setup);
  // "%%" is handled before the table is consulted; "%d" needs it.
  EXPECT_EQ(p.sprintf("plain %% text").text, "plain % text");
  EXPECT_NE(kit::fatal_message([&] { p.sprintf("%d", {1}); }).find("_vpr_class"), std::string::npos);
}

// Through the streams: the stdio kit's program, with the class table
// planted at its `_vpr_class` (that layout spaces variables 10h apart, so
// the table covers the next few variables, none of which these tests use;
// `_vpr_null` is not planted).
class RtlPrintfStreams : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::plant_vpr_class(g.prog());
    kit::plant_ctype_std(g.prog());
  }
  kit::StdioGame g;
};

TEST_F(RtlPrintfStreams, PrintfWritesToStandardOutputOnTheHostsStandardError) {
  const uint16_t name = g.str("lm");
  const uint16_t f = g.str("%s: %d%%|");
  kit::StderrCapture err;
  EXPECT_EQ(rtl_printf(f, {name, 42}), 8);
  EXPECT_EQ(err.text(), "lm: 42%|");
  const uint16_t list = g.prog().plant_words({7});
  // The capture keeps accumulating, so the expected text begins with the output of the first call.
  EXPECT_EQ(rtl_vprintf(g.str("[%03d]"), list), 5);
  EXPECT_EQ(err.text(), "lm: 42%|[007]");
}

TEST_F(RtlPrintfStreams, FprintfWritesAFileAsTheLibraryWould) {
  const uint16_t text = g.open("TEXT.TXT", "w");
  const uint16_t bin = g.open("BIN.DAT", "wb");
  ASSERT_NE(text, 0);
  ASSERT_NE(bin, 0);
  const uint16_t f = g.str("%-4s|%5ld\n");
  const uint16_t word = g.str("ab");
  for (int i = 0; i < 100; ++i) {
    // The values reach 99000, more than one word can hold, so they are passed as longs. The result
    // is 11 for both streams, 5 + 5 + 1 characters, although the text file receives a further CR
    // for each line.
    ASSERT_EQ(rtl_fprintf(text, f, {word, dos_long(int32_t{i} * 1000)}), 11);
    ASSERT_EQ(rtl_fprintf(bin, f, {word, dos_long(int32_t{i} * 1000)}), 11);
  }
  // The files are compared only after closing, because a stream may still hold buffered text until
  // then.
  EXPECT_EQ(rtl_fclose(text), 0);
  EXPECT_EQ(rtl_fclose(bin), 0);
  std::string want_text, want_bin;
  for (int i = 0; i < 100; ++i) {
    char line[32];
    // The host's own formatter supplies the expected line, an independent check on padding and
    // alignment.
    std::snprintf(line, sizeof line, "ab  |%5d", i * 1000);
    want_text += std::string(line) + "\r\n";
    want_bin += std::string(line) + "\n";
  }
  EXPECT_EQ(g.file("TEXT.TXT"), want_text);
  EXPECT_EQ(g.file("BIN.DAT"), want_bin);

  // A stream that refuses the text (a text stream open for reading): -1.
  const uint16_t in = g.open("TEXT.TXT", "rt");
  ASSERT_NE(in, 0);
  EXPECT_EQ(rtl_fprintf(in, g.str("x%d"), {1}), -1);
}

}  // namespace test_dos_rtl_printf
