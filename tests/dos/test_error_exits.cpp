// The DOS programs' error exits: each prints the program's own formats
// from its data segment and leaves with code 0, and the game then ends with
// the status of a fatal error; quit, the near copies of far strings and
// the host-text helpers.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/error_exits.h"
#include "dos/platform.h"
#include "dos/rtl_stdio.h"
#include "kit/kit.h"
#include "kit/kit_enh.h"
#include "kit/kit_prog.h"
#include "kit/kit_stdlib.h"

namespace test_dos_error_exits {

namespace {

// Texts placed here have to be copied before a near pointer can reach them; one already in the
// data segment would come back from far_to_near_str unchanged.
constexpr far_ptr FAR_TEXT = 0x3000'0010;  // outside the data segment

// Holds one program's game for a test: put() lays the format strings into its data segment, then
// run() takes the exit and hands back what was printed. An exit that prints needs a fresh
// ExitGame, because the streams are closed afterwards.
struct ExitGame {
  // g is built before this body runs, so the streams are set up on a finished game.
  explicit ExitGame(int id) : g(id) { rtl_setupio(); }
  // Runs an exit; the console text it printed and the code it left with.
  template <class F>
  std::pair<std::string, int> run(F&& f) {
    kit::StderrCapture err;
    // An exit abandons its callers, so the emulated stack pointer has to come back to where it
    // stood before the call.
    const uint16_t sp = dg_sp;
    const std::optional<int> code = kit::exit_code_of(f);
    EXPECT_EQ(dg_sp, sp);
    // -1 means that f returned instead of leaving; it differs from the codes 0 and 3 expected in
    // these tests.
    return {err.text(), code.value_or(-1)};
  }
  // Once per game: the exit's end step closes the streams.
  void put(uint16_t off, const std::string& s) { g.prog().put_str(off, s); }
  kit::RtlGame g;
};

// The flight program's module base name: after the last backslash, cut at
// the first '.', upper-cased; the default text for a null text.
TEST(AssertFail, FlightProgramPrintsTheModuleBaseName) {
  struct Case {
    const char* module;
    bool with_text;
    const char* printed;
  };
  // "sky.mod.c" shows that the first '.' cuts, not the last, giving SKY. A path ending in a
  // backslash leaves an empty base name, so the line starts with ":705".
  for (const Case& c : {Case{"D:\\SRC\\WORLD.C", true, "WORLD:705 bad volume"},
                        Case{"d:\\src\\sky.mod.c", true, "SKY:705 bad volume"},
                        Case{"plain.c", false, "PLAIN:705 dflt"},
                        Case{"C:\\DIR\\", false, ":705 dflt"}}) {
    ExitGame e(PROG_KV);
    e.put(KV_ASSERT_HEAD1, "head one\n");
    e.put(KV_ASSERT_HEAD2, "head two\n");
    e.put(KV_ASSERT_LINE, "%s:%u %s\n");
    e.put(KV_ASSERT_DEFAULT, "dflt");
    const far_ptr module = kit::put_far_str(FAR_TEXT, c.module);
    // Offset 0 stands for a null text and selects the default string.
    const uint16_t text = c.with_text ? e.g.str("bad volume") : 0;
    EXPECT_EQ(e.run([&] { assert_fail(module, 705, text); }),
              std::make_pair("head one\nhead two\n" + std::string(c.printed) + "\n", 0));
    EXPECT_TRUE(error_exit_taken());
    // "plain.c" is the telling case: its base name begins at the first byte, so upper-casing in
    // place would turn 'p' into 'P' here.
    EXPECT_EQ(far_rd8(FAR_TEXT), static_cast<uint8_t>(c.module[0]));  // the far string stays as it was
  }
}

TEST(AssertFail, IntroCopiesTheModuleNameIntoItsFiftyByteTemporary) {
  {
    ExitGame e(PROG_INTRO);
    e.put(INTRO_ASSERT_HEAD, "Assertion failed\n");
    e.put(INTRO_ASSERT_LINE, "%s %d %s\n");
    e.put(INTRO_ASSERT_DEFAULT, "none");
    // Sixty characters do not fit the fifty bytes: 49 are kept and the last byte holds the
    // terminator.
    const far_ptr module = kit::put_far_str(FAR_TEXT, std::string(60, 'm'));
    EXPECT_EQ(e.run([&] { assert_fail0(module, 12); }),
              std::make_pair("Assertion failed\n" + std::string(49, 'm') + " 12 none\n", 0));
    EXPECT_TRUE(error_exit_taken());
  }

  // A second game is needed because the first exit closed the streams. No default text is stored,
  // as this call passes its own.
  ExitGame again(PROG_INTRO);
  again.put(INTRO_ASSERT_HEAD, "Assertion failed\n");
  again.put(INTRO_ASSERT_LINE, "%s %d %s\n");
  const far_ptr near_module = again.g.far_str("D:\\SRC\\INTRO.C");
  const uint16_t why = again.g.str("why");
  EXPECT_EQ(again.run([&] { assert_fail(near_module, 7, why); }),
            std::make_pair(std::string("Assertion failed\nD:\\SRC\\INTRO.C 7 why\n"), 0));
}

TEST(AssertFail, MissionShellAddsTheStateOfTheMissionBeingGenerated) {
  ExitGame e(PROG_LM);
  e.put(LM_ASSERT_HEAD, "LM assertion\n");
  e.put(LM_ASSERT_LINE, "%s/%u/%s\n");
  e.put(LM_ASSERT_DEFAULT, "-");
  const char* formats[] = {"a%u\n", "b%d\n", "c%d\n", "d%d\n", "e%d\n", "f%X\n", "g%d\n"};
  for (size_t i = 0; i < 7; ++i) e.put(LM_ASSERT_STATE[i].format, formats[i]);
  // The values show how each field is widened before printing: FFFEh prints as 65534 but FC18h as
  // -1000, and a byte of FFh is expected once as -1 and once as 255.
  ds_wr16(0x6275, 0xFFFE);
  ds_wr8(0x626B, 0xFF);
  ds_wr8(0x626C, 0x80);
  ds_wr16(0x6277, 0xFC18);
  ds_wr8(0x626D, 0xFF);
  ds_wr16(0x62DB, 0xBEEF);
  ds_wr8(0x6355, 0x7F);
  const far_ptr module = kit::put_far_str(FAR_TEXT, "D:\\SRC\\GEN.C");
  EXPECT_EQ(e.run([&] { assert_fail0(module, 1732); }),
            std::make_pair(std::string("LM assertion\nD:\\SRC\\GEN.C/1732/-\n"
                                       "a65534\nb-1\nc-128\nd-1000\ne255\nfBEEF\ng127\n"),
                           0));
  EXPECT_EQ(e.g.prog().str_at(LM_ASSERT_MODULE), "D:\\SRC\\GEN.C");
}

class FatalError : public testing::TestWithParam<int> {};

TEST_P(FatalError, PrintsTheFormatWithItsWordsAndANewLine) {
  ExitGame e(GetParam());
  const uint16_t fmt = e.g.str("cannot open %s (%ld bytes, code %d)");
  const uint16_t name = e.g.str("SCREENS.DAT");
  // The string goes in as its near offset. 70000 is more than 16 bits hold, so dos_long must
  // supply the full value that %ld reads; the int16_t keeps its sign for %d. The format has no
  // newline of its own, so the exit adds it.
  EXPECT_EQ(e.run([&] { fatal_error(fmt, {name, dos_long(int32_t{70000}), int16_t{-2}}); }),
            std::make_pair(std::string("cannot open SCREENS.DAT (70000 bytes, code -2)\n"), 0));
  EXPECT_TRUE(error_exit_taken());
}

TEST_P(FatalError, FormatZeroPrintsNothingAndStillFails) {
  ExitGame none(GetParam());
  const uint16_t arg = none.g.str("unused");
  EXPECT_EQ(none.run([&] { fatal_error(0, {arg}); }), std::make_pair(std::string(), 0));
  EXPECT_TRUE(error_exit_taken());
}

INSTANTIATE_TEST_SUITE_P(IntroAndShell, FatalError, testing::Values(PROG_INTRO, PROG_LM));

TEST(FatalDiskFull, PrintsItsFiveLines) {
  ExitGame e(PROG_KV);
  // The exit finds its lines through a table of two-byte near offsets. The strings carry no
  // newline, yet each is expected on its own line.
  for (int i = 0; i < KV_DISK_FULL_LINES; ++i)
    ds_wr16(static_cast<uint16_t>(KV_DISK_FULL_PTRS + 2 * i), e.g.str("line " + std::to_string(i)));
  EXPECT_EQ(e.run([] { fatal_disk_full(); }),
            std::make_pair(std::string("line 0\nline 1\nline 2\nline 3\nline 4\n"), 0));
  EXPECT_TRUE(error_exit_taken());
}

TEST(Quit, LeavesWithZeroOrThreeAndIsNoFailure) {
  // The sound driver setting must not change the exit code, so both values expect the same
  // results.
  for (uint16_t drv : {uint16_t{0}, uint16_t{3}}) {
    ExitGame e(PROG_INTRO);
    ds_wr16(INTRO_CFG_SOUND_DRV, drv);
    EXPECT_EQ(e.run([] { quit(0); }), std::make_pair(std::string(), 0));
    EXPECT_EQ(e.run([] { quit(1); }), std::make_pair(std::string(), 3));
    EXPECT_FALSE(error_exit_taken());
  }
}

TEST(FarToNearStr, CopiesIntoTheRingAndWrapsWhenItWouldNotFit) {
  ExitGame e(PROG_KV);
  const uint16_t near = e.g.str("already near");
  // A far pointer into the data segment yields its own offset and uses no ring space, so the
  // position stays 0.
  EXPECT_EQ(far_to_near_str(make_far(e.g.prog().dgroup(), near)), near);
  EXPECT_EQ(ds_rd16(KV_NEAR_RING_POS), 0);

  const far_ptr small = kit::put_far_str(FAR_TEXT, "TEN CHARS!");
  EXPECT_EQ(far_to_near_str(small), KV_NEAR_RING);
  // Ten characters and the terminator take 11 bytes, so the second copy starts at 11 and the
  // position ends at 22.
  EXPECT_EQ(far_to_near_str(small), KV_NEAR_RING + 11);
  EXPECT_EQ(ds_rd16(KV_NEAR_RING_POS), 22);

  const far_ptr long_text = kit::put_far_str(FAR_TEXT, std::string(300, 'x'));
  ds_wr16(KV_NEAR_RING_POS, 0);
  EXPECT_EQ(far_to_near_str(long_text), KV_NEAR_RING);
  EXPECT_EQ(far_to_near_str(long_text), KV_NEAR_RING);  // 301 + 301 > 512: back to the start
  EXPECT_EQ(ds_rd16(KV_NEAR_RING_POS), 301);
  EXPECT_EQ(e.g.prog().str_at(KV_NEAR_RING), std::string(300, 'x'));

  // A text longer than the ring is cut to it and never runs past it.
  ds_wr8(KV_NEAR_RING + KV_NEAR_RING_BYTES, 0x5A);
  // Of the 600 characters, 511 fit with the terminator in the 512-byte ring. The guard byte just
  // past the ring must keep its 5Ah.
  const far_ptr huge = kit::put_far_str(FAR_TEXT, std::string(600, 'y'));
  EXPECT_EQ(far_to_near_str(huge), KV_NEAR_RING);
  EXPECT_EQ(e.g.prog().str_at(KV_NEAR_RING), std::string(511, 'y'));
  EXPECT_EQ(ds_rd8(KV_NEAR_RING + KV_NEAR_RING_BYTES), 0x5A);
}

TEST(Lit, PutsHostTextOnTheDataSegmentStack) {
  ExitGame e(PROG_KV);
  const uint16_t sp = dg_sp;
  const uint16_t a = lit("%s\n");
  const uint16_t b = ds_lit("");
  EXPECT_EQ(e.g.prog().str_at(a), "%s\n");
  EXPECT_EQ(ds_rd8(b), 0);
  // The stack grows downwards, so the later text lies at the lower offset.
  EXPECT_LT(b, a);
  // "%s\n" takes four bytes with its terminator and must end at or below the old stack pointer. A
  // pointer of 0 stands for the top, 10000h.
  EXPECT_LE(a + 4u, uint32_t{sp == 0 ? 0x10000u : sp});
  // The texts stay on the stack until the pointer is put back.
  dg_sp = sp;
}

TEST(StackLeft, MeasuresFromTheStackTopAndStklen) {
  ExitGame e(PROG_KV);
  const uint16_t sp = dg_sp;
  struct Case {
    uint16_t sp, stklen, want;
  };
  // The result is the stack length less the bytes in use and less 3, never below 0. With sp F000h,
  // 1000h bytes are in use, so a length of 1004h leaves 1 and 1003h leaves 0. An sp of 0 means an
  // empty stack: 800h - 3 = 7FDh.
  for (const Case& c : {Case{0x8000, 0x1000, 0}, Case{0xF000, 0x1003, 0}, Case{0xF000, 0x1004, 1},
                        Case{0xF000, 0x1005, 2}, Case{0, 0x0800, 0x07FD}}) {
    dg_sp = c.sp;
    ds_wr16(e.g.prog().var(G_Ustklen), c.stklen);
    EXPECT_EQ(stack_left(), c.want) << std::hex << c.sp << " " << c.stklen;
  }
  dg_sp = sp;
}

// ---- The game's end status --------------------------------------------------------

int main_assert(int, uint16_t) {
  assert_fail0(make_far(cur_dgroup, 0x0F10), 1);  // the signature as module name
}
int main_disk_full(int, uint16_t) { fatal_disk_full(); }
int main_returns_0(int, uint16_t) { return 0; }
int main_quit(int, uint16_t) { quit(0); }
int main_sys_exit(int, uint16_t) { sys_exit(); }

// A program that leaves through an error exit marks the chain's end as a
// failure; the next program start clears the mark, and the other ways out
// never set it.
TEST(ErrorExitStatus, SetByTheErrorExitsAndClearedAtEachProgramStart) {
  auto layout = kit::make_layout(kit::stdlib_spec(PROG_KV).layout);
  struct Case {
    prog_main_fn main;
    bool failed;
  };
  // Each clean way out follows a failing one, so a mark left over from the previous run would be
  // noticed.
  for (const Case& c : {Case{main_assert, true}, Case{main_returns_0, false}, Case{main_disk_full, true},
                        Case{main_quit, false}, Case{main_assert, true}, Case{main_sys_exit, false}}) {
    // Only the third row is replaced, so that PROG_KV runs the case's main function.
    program_desc rows[PROG_COUNT] = {progs_release[0], progs_release[1],
                                     kit::rtl_runner_row(PROG_KV, layout.get(), c.main)};
    kit::RunnerFolder folder(rows);
    kit::rtl_runner_file(folder.dir(), rows[2]);
    kit::StderrCapture err;
    // The status is 0 even after an error exit, which leaves error_exit_taken() as the sign that
    // tells the cases apart.
    EXPECT_EQ(prog_run(PROG_KV, ""), 0);
    EXPECT_EQ(error_exit_taken(), c.failed);
  }
}

}  // namespace

}  // namespace test_dos_error_exits
