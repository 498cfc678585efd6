// The flight program's main routine through the real runner on the kit's
// flight program: the gate word, the EMS budget, the install folder, the
// debug options, the memory check, the order of the flight's services and
// the files written at the exit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mem.h"
#include "dos/far_heap.h"
#include "dos/kv_main.h"
#include "kit/kit_mains_kv.h"

namespace test_dos_kv_main {

namespace {

using kit::Bytes;
using kit::KvMain;
using kit::KvMainRun;
using kit::KvMainSpec;

Bytes sim_in_with_launch(uint8_t mode) {
  Bytes b(SIM_IN_BYTES, 0);
  b[1] = mode;
  return b;
}

TEST(KvMain, GateWordDecidesWhetherTheFlightRuns) {
  struct Case {
    uint16_t gate;
    const char* tail;
    int code;
  };
  const Case cases[] = {
      {GATE_FIRST_START, "", 2}, {GATE_FLIGHT_RETURN, "", 2}, {0, "", 1}, {0x1234, "", 1}, {0, "kdbg", 2},
  };
  for (const Case& c : cases) {
    KvMainSpec setup;
    setup.gate = c.gate;
    KvMain k(setup);
    const KvMainRun r = k.run(c.tail);
    SCOPED_TRACE(testing::Message() << std::hex << c.gate << " " << c.tail);
    EXPECT_EQ(r.fatal, "");
    EXPECT_EQ(r.code, c.code);
    if (c.code == 1) {
      EXPECT_TRUE(r.calls.empty());
      EXPECT_EQ(lin_rd16(MM_GATE), c.gate);
    } else {
      EXPECT_EQ(r.calls.front(), "sim_init");
      EXPECT_EQ(lin_rd16(MM_GATE), GATE_FLIGHT_RETURN);
    }
  }
}

TEST(KvMain, RunsTheFlightInOrderAndLeavesWithTwo) {
  KvMainSpec setup;
  // The front page is not the one of the start: the exit flips.
  setup.before = [] { ds_wr16(KV_FRONT_PAGE_AT_START, 1); };
  KvMain k(setup);
  const KvMainRun r = k.run();
  ASSERT_EQ(r.fatal, "");
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.calls, (std::vector<std::string>{"sim_init", "controls_apply", "vcr_session 0", "sim_shutdown",
                                              "simprefs_save", "read_front", "write_back", "copy_screen",
                                              "gfx_flip 1"}));
  EXPECT_EQ(ds_rd16(KV_DEBUG), 0);
}

TEST(KvMain, EmsBudget) {
  struct Case {
    uint16_t pages;
    uint8_t mode;
    uint16_t left;
  };
  // 19 and 20 pages leave a count below the reserve: it wraps as the
  // program's 16-bit word does.
  const Case cases[] = {{19, 3, 0xFFFE}, {21, 3, 0}, {32, 3, 11}, {33, 4, 0}, {40, 4, 7}};
  for (const Case& c : cases) {
    KvMainSpec setup;
    setup.ems_free_pages = c.pages;
    KvMain k(setup);
    const KvMainRun r = k.run();
    SCOPED_TRACE(c.pages);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(ds_rd8(KV_EMS_MODE), c.mode);
    EXPECT_EQ(ds_rd16(KV_EMS_PAGES), c.left);
  }
}

TEST(KvMain, EmsMissingOrShortStops) {
  {
    KvMainSpec setup;
    setup.ems = false;
    KvMain k(setup);
    const KvMainRun r = k.run();
    EXPECT_NE(r.fatal.find("line 219: ems short"), std::string::npos) << r.fatal;
    EXPECT_TRUE(r.calls.empty());
  }
  for (uint16_t pages : std::initializer_list<uint16_t>{0, 18}) {
    KvMainSpec setup;
    setup.ems_free_pages = pages;
    KvMain k(setup);
    const KvMainRun r = k.run();
    EXPECT_NE(r.fatal.find("line 189: ems short"), std::string::npos) << r.fatal;
  }
}

TEST(KvMain, InstallFolderTakesOneClosingBackslash) {
  struct Case {
    const char* tail;
    const char* prefix;
  };
  const Case cases[] = {
      {"", ""},
      {"-nC:\\GAME", "C:\\GAME\\"},
      {"-nC:\\GAME\\", "C:\\GAME\\"},
      {"-nC:\\GAME\\\\", "C:\\GAME\\"},
      {"-n", "\\"},
      {"-nA -nB:\\X", "B:\\X\\"},
  };
  for (const Case& c : cases) {
    KvMainSpec setup;
    setup.args = std::vector<std::string>{};
    for (std::string t = c.tail; !t.empty();) {
      const size_t sp = t.find(' ');
      setup.args->push_back(t.substr(0, sp));
      t = sp == std::string::npos ? "" : t.substr(sp + 1);
    }
    KvMain k(setup);
    const KvMainRun r = k.run();
    SCOPED_TRACE(c.tail);
    EXPECT_EQ(r.code, 2);
    std::string got;
    for (uint16_t i = 0; ds_rd8(static_cast<uint16_t>(0x4032 + i)) != 0; ++i)
      got += static_cast<char>(ds_rd8(static_cast<uint16_t>(0x4032 + i)));
    EXPECT_EQ(got, c.prefix);
  }
}

TEST(KvMain, LaunchModeComesFromTheHandOffRecordOrTheDebugOptions) {
  struct Case {
    uint8_t sim_in;
    const char* tail;
    int16_t launch;
  };
  const Case cases[] = {
      {1, "", 1}, {3, "", 3}, {1, "-d -w", 1},  // options of the debug mode are ignored without it
      {1, "kdbg", 0}, {1, "kdbg -d", 3}, {1, "kdbg /w", 2},
  };
  for (const Case& c : cases) {
    KvMainSpec setup;
    setup.sim_in = sim_in_with_launch(c.sim_in);
    KvMain k(setup);
    const KvMainRun r = k.run(c.tail);
    SCOPED_TRACE(c.tail);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.calls.at(2), "vcr_session " + std::to_string(c.launch));
    EXPECT_EQ(static_cast<int16_t>(ds_rd16(KV_LAUNCH_MODE)), c.launch);
  }
}

TEST(KvMain, DebugOptionsSetTheirWords) {
  KvMain k;
  ASSERT_EQ(k.run("kdbg -W7 -s5 -t30").code, 2);
  EXPECT_EQ(ds_rd16(KV_DEBUG), 1);
  EXPECT_EQ(ds_rd16(KV_OPT_W), 7);
  EXPECT_EQ(ds_rd16(KV_OPT_SOLO), 0);
  EXPECT_EQ(ds_rd16(KV_OPT_SOLO_NUMBER), 5);
  EXPECT_EQ(ds_rd16(KV_TIME_LIMIT), 30);
  EXPECT_EQ(ds_rd16(KV_TIME_LIMIT_ON), 1);
  EXPECT_EQ(ds_rd16(KV_TIME_LIMIT_ON2), 1);
  KvMain k2;
  const KvMainRun r = k2.run("kdbg -s");
  ASSERT_EQ(r.code, 2);
  EXPECT_EQ(ds_rd16(KV_OPT_SOLO), 1);
  // The debug mode leaves through text mode.
  EXPECT_EQ(r.calls.back(), "gfx_restore_text");
  // Without the debug word nothing of them is set.
  KvMain k3;
  ASSERT_EQ(k3.run("-W7 -t30").code, 2);
  EXPECT_EQ(ds_rd16(KV_OPT_W), 0);
  EXPECT_EQ(ds_rd16(KV_TIME_LIMIT_ON), 0);
}

TEST(KvMain, DebugMemoryOptionEndsWithOne) {
  KvMain k;
  const KvMainRun r = k.run("kdbg -m");
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.calls.empty());
  EXPECT_EQ(lin_rd16(MM_GATE), GATE_FIRST_START);
}

TEST(KvMain, ScriptOptionCopiesOrChecksTheFile) {
  const Bytes script = {'n', 'e', 'w', 0, 1, 2, 0xFF, 0x1A};
  {  // without the debug word an existing file replaces the mission script
    KvMain k;
    k.put_file("MY.SCR", script);
    k.put_file(kit::KVK_SCRIPT, {'o', 'l', 'd'});
    ASSERT_EQ(k.run("-SMY.SCR").code, 2);
    EXPECT_EQ(k.file(kit::KVK_SCRIPT), script);
  }
  {  // a missing one is ignored
    KvMain k;
    k.put_file(kit::KVK_SCRIPT, {'o', 'l', 'd'});
    ASSERT_EQ(k.run("-xNONE.SCR").code, 2);
    EXPECT_EQ(k.file(kit::KVK_SCRIPT), (Bytes{'o', 'l', 'd'}));
  }
  {  // in debug mode the name becomes the mission script's and must exist
    KvMain k;
    k.put_file("MY.SCR", script);
    ASSERT_EQ(k.run("kdbg -SMY.SCR").code, 2);
    EXPECT_EQ(k.file(kit::KVK_SCRIPT), std::nullopt);
    KvMain k2;
    const KvMainRun r = k2.run("kdbg -xNONE.SCR");
    EXPECT_NE(r.fatal.find("line 262: no "), std::string::npos) << r.fatal;
  }
}

TEST(KvMain, FarMemoryCheckUnlessSkipped) {
  KvMainSpec setup;
  // Leave 139999 bytes of far memory free, rounded down to paragraphs.
  setup.before = [] {
    const uint32_t largest = static_cast<uint32_t>(dos_alloc(DOS_ALLOC_QUERY, 0, 0));
    ASSERT_NE(dos_alloc(largest - 139999 + 16, 0, 0), 0u);
  };
  {
    KvMain k(setup);
    const KvMainRun r = k.run();
    EXPECT_NE(r.fatal.find("line 440: far short"), std::string::npos) << r.fatal;
  }
  {
    KvMain k(setup);
    EXPECT_EQ(k.run("-o").code, 2);
  }
}

}  // namespace

}  // namespace test_dos_kv_main
