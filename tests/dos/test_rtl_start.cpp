// The run-time start and exit: fresh DOS handles, the standard streams, the
// environment copy and the time zone for the intro and the mission shell,
// the flight program's start-up word; the exit step shuts the streams down.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/layout.h"
#include "core/lib_cells.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/dos_file.h"
#include "dos/near_heap.h"
#include "dos/rtl_start.h"
#include "dos/rtl_stdio.h"
#include "dos/rtl_stdlib.h"
#include "kit/kit.h"
#include "kit/kit_heap.h"
#include "kit/kit_stdio.h"
#include "kit/kit_stdlib.h"

namespace test_dos_rtl_start {

namespace {

const std::vector<std::string> RUNNER_ENV = {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\DOS"};
constexpr uint16_t RUNNER_VEC_SIZE = 8;  // two strings and the end: room for four pointers

class RtlStart : public testing::TestWithParam<int> {};

TEST_P(RtlStart, CopiesTheEnvironmentIntoTheHeapAndSetsTheTimeZone) {
  kit::RtlGame g(GetParam());
  kit::plant_runner_env(RUNNER_ENV, SEG_ENV, RUNNER_VEC_SIZE);
  uint16_t h = 0;
  ASSERT_EQ(dos_creat(g.str("LEFT.TMP"), 0, &h), 1);
  ASSERT_NE(dos_handle_at(h), nullptr);

  rtl_c0_start();

  EXPECT_EQ(dos_handle_at(h), nullptr);  // the handles start afresh
  EXPECT_EQ(kit::environ_strings(g.prog()), RUNNER_ENV);
  const uint16_t vec = ds_rd16(g.prog().var(G_environ));
  EXPECT_EQ(ds_rd16(DS_ENVP), vec);
  EXPECT_GE(vec, kit::STDIO_HEAP_AT);
  EXPECT_GE(ds_rd16(vec), kit::STDIO_HEAP_AT);  // the strings are a copy in the heap
  EXPECT_EQ(rtl_getenv(g.str("PATH")), ds_rd16(vec + 2) + 5);
  EXPECT_EQ(kit::heap_check(), "");
  const kit::TzState tz = kit::tz_state(g.prog());
  EXPECT_EQ(tz.timezone, 18000);
  EXPECT_EQ(tz.daylight, 1);
  EXPECT_EQ(tz.name0, "EST");
  EXPECT_EQ(tz.name1, "EDT");
  // The streams are set up: records 5 and up free with valid tokens.
  const kit::StreamRec r = kit::stream_rec(stream_at(5));
  EXPECT_EQ(r.fd, -1);
  EXPECT_EQ(r.token, stream_at(5));
}

// More strings than the runner sized the pointer array for: the array
// keeps its end marker inside its block and the heap stays sound.
TEST_P(RtlStart, ThePointerArrayNeverOutgrowsItsBlock) {
  kit::RtlGame g(GetParam());
  kit::plant_runner_env({"A=1", "B=2", "C=3", "D=4", "E=5"}, SEG_ENV, RUNNER_VEC_SIZE);
  rtl_c0_start();
  EXPECT_EQ(kit::environ_strings(g.prog()), (std::vector<std::string>{"A=1", "B=2", "C=3"}));
  EXPECT_EQ(kit::heap_check(), "");
}

TEST_P(RtlStart, OutOfNearHeapStopsWithTheProgramsName) {
  const std::string want = std::string(GetParam() == PROG_INTRO ? "INTRO.EXE" : "LM.EXE") + ": _setenvp: out of memory";
  {
    kit::RtlGame g(GetParam());
    kit::plant_runner_env(RUNNER_ENV, SEG_ENV, 0xFF00);  // the copy fits, the array does not
    EXPECT_EQ(kit::fatal_message([] { rtl_c0_start(); }), want);
  }
  kit::RtlGame g(GetParam());
  kit::plant_runner_env(RUNNER_ENV, SEG_ENV, RUNNER_VEC_SIZE);
  kit::heap_reset(0xFE00);  // no room below the stack at all
  EXPECT_EQ(kit::fatal_message([] { rtl_c0_start(); }), want);
}

INSTANTIATE_TEST_SUITE_P(IntroAndShell, RtlStart, testing::Values(PROG_INTRO, PROG_LM));

TEST(RtlStartFlight, SetsItsStartWordAndOnlyTheStreams) {
  kit::RtlGame g(PROG_KV);
  kit::plant_runner_env(RUNNER_ENV, SEG_ENV, RUNNER_VEC_SIZE);
  ds_wr16(g.prog().var(G_environ), 0xBEEF);
  ds_wr32(g.prog().var(G_timezone), 7);
  rtl_c0_start();
  EXPECT_EQ(ds_rd16(KV_START_WORD_OFF), 0x1A00);
  EXPECT_EQ(ds_rd16(g.prog().var(G_environ)), 0xBEEF);
  EXPECT_EQ(ds_rd16(DS_ENVP), 0);
  EXPECT_EQ(ds_rd32(g.prog().var(G_timezone)), 7u);
  EXPECT_EQ(kit::stream_rec(stream_at(5)).fd, -1);
}

TEST(RtlExit, FlushesAndClosesTheStreams) {
  kit::RtlGame g(PROG_LM);
  kit::plant_runner_env(RUNNER_ENV, SEG_ENV, RUNNER_VEC_SIZE);
  rtl_c0_start();
  const uint16_t fp = rtl_fopen(g.str("OUT.TXT"), g.str("wb"));
  ASSERT_NE(fp, 0);
  const uint16_t text = g.str("kept in the buffer");
  ASSERT_EQ(rtl_fwrite(text, 1, 18, fp), 18);
  rtl_c0_exit();
  EXPECT_EQ(g.dos().dir().read("OUT.TXT"), "kept in the buffer");
  EXPECT_EQ(kit::stream_rec(fp).fd, -1);
}

}  // namespace

}  // namespace test_dos_rtl_start
