// The shared control file (the intro's and the shell's forms of loading and
// saving), the shell's file helpers (names, raw records, realism files) and
// the configuration readers.
#include <gtest/gtest.h>

#include <string>

#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/control_file.h"
#include "dos/rcfg.h"
#include "dos/shell_files.h"
#include "dos/shell_services.h"
#include "kit/kit.h"
#include "kit/kit_mains.h"

namespace test_dos_control_file {

namespace {

using kit::MainsGame;
using kit::ShellFakes;

// The prefix is 16 characters long, a length the file_write test below counts on. Files saved
// under it turn up at the root of the game's temporary folder.
constexpr char PREFIX[] = "C:\\KESTROM\\VRNH\\";

// A record of 37 distinct bytes: byte i is 0xA0 + i.
std::string full_record() {
  // The values run from 0xA0 to 0xC4, so none equals 0, the default 1 or the 0xEE filler used
  // below. A byte that is lost, shifted or filled in therefore always shows in the comparison.
  std::string r;
  for (int i = 0; i < CTRL_REC_BYTES; ++i) r += static_cast<char>(0xA0 + i);
  return r;
}

// The intro's record after loading a file of the first n bytes of
// full_record(), from the rules: the file's bytes kept; bytes 6-12 that it
// lacks become 1, the bytes of block 0 that it lacks those of the default
// block; everything else 0.
std::string intro_expected(size_t n) {
  std::string want(CTRL_REC_BYTES, '\0');
  const std::string full = full_record();
  std::string cal;
  // Each word goes in low byte first, as it lies in the program's memory: -127 is 0xFF81 and gives
  // 0x81, then 0xFF.
  for (int16_t w : CTRL_CAL_DEFAULT) {
    cal += static_cast<char>(static_cast<uint16_t>(w) & 0xFF);
    cal += static_cast<char>(static_cast<uint16_t>(w) >> 8);
  }
  // The choice is made per byte, not per word. With n = 20 and block 0 starting at byte 13, the
  // block's fourth word takes its low byte (19) from the file and its high byte (20) from the
  // defaults.
  for (size_t b = 0; b < CTRL_REC_BYTES; ++b) {
    if (b < n)
      want[b] = full[b];
    else if (b >= CTRL_JOYSTICK && b < CTRL_CAL0)
      want[b] = 1;
    else if (b >= CTRL_CAL0 && b < CTRL_CAL1)
      want[b] = cal[b - CTRL_CAL0];
  }
  return want;
}

struct IntroControl : ::testing::Test {
  MainsGame g{PROG_INTRO};
  void SetUp() override {
    g.prog().put_str(g.prog().var(G_data_prefix), PREFIX);
    // The filler is a value that no rule of loading produces, so a byte that control_load fails to
    // set cannot pass for a zero or a default.
    g.put_bytes(g.ctrl(), std::string(CTRL_REC_BYTES, '\xEE'));
  }
  std::string rec() const { return g.bytes_at(g.ctrl(), CTRL_REC_BYTES); }
};

TEST_F(IntroControl, ControlLoadKeepsEveryByteOfTheFileAndCompletesOnlyTheMissingOnes) {
  // The sizes sit on and around the borders of the rules: nothing at all, before byte 6, among the
  // bytes that become 1, right before block 0, inside one of its words, one byte short of its end,
  // at its end, one byte short of a record, and a whole record.
  for (size_t n : {size_t{0}, size_t{4}, size_t{10}, size_t{13}, size_t{20}, size_t{24}, size_t{25}, size_t{36},
                   size_t{37}}) {
    SCOPED_TRACE(n);
    g.dir().write(kit::MAINS_CTRL_FILE, full_record().substr(0, n));
    // Without this refill, bytes left by the previous round could pass for the result of this one.
    g.put_bytes(g.ctrl(), std::string(CTRL_REC_BYTES, '\xEE'));
    EXPECT_EQ(control_load(), 1);
    EXPECT_EQ(rec(), n == CTRL_REC_BYTES ? full_record() : intro_expected(n));
  }
}

// A missing file is not the same as an empty one. The empty file above gives 1 and a record with
// defaults filled in, while here the result is 0 and not even the defaults are set.
TEST_F(IntroControl, ControlLoadWithoutAFileLeavesTheRecordZeroed) {
  EXPECT_EQ(control_load(), 0);
  EXPECT_EQ(rec(), std::string(CTRL_REC_BYTES, '\0'));
}

TEST_F(IntroControl, ControlLoadFallsBackToTheSecondNameOutsideTheInstallFolder) {
  g.prog().put_str(g.prog().var(G_data_prefix), "C:\\ELSEWHERE\\");
  // Only the second name exists, so a result of 1 with the full record can come from no other
  // file.
  g.dir().write(kit::MAINS_CTRL_ALT, full_record());
  EXPECT_EQ(control_load(), 1);
  EXPECT_EQ(rec(), full_record());
}

TEST_F(IntroControl, ControlSaveWritesTheRecordIntoTheInstallFolder) {
  g.put_bytes(g.ctrl(), full_record());
  control_save();
  EXPECT_EQ(g.dir().read(kit::MAINS_CTRL_FILE), full_record());
  // The folder NOFOLDER does not exist, so the file cannot be created. The save has to stop with a
  // fatal message and may not return as if it had worked.
  g.prog().put_str(g.prog().var(G_data_prefix), "C:\\KESTROM\\VRNH\\NOFOLDER\\");
  EXPECT_EQ(kit::fatal_message([] { control_save(); }),
            "control_save: assertion at line 614 for CTL.DAT (the module name is not ported)");
}

struct ShellControl : ::testing::Test {
  MainsGame g{PROG_LM};
  ShellFakes fakes;
  void SetUp() override { g.prog().put_str(g.prog().var(G_data_prefix), PREFIX); }
  std::string rec() const { return g.bytes_at(g.ctrl(), CTRL_REC_BYTES); }
};

// Bytes outside block 0 keep their values from full_record(), so comparing whole records also
// proves that a replaced block leaves its neighbours alone. Six words cover bytes 13 to 24.
std::string with_block0(std::initializer_list<int16_t> words) {
  std::string r = full_record();
  size_t at = CTRL_CAL0;
  for (int16_t w : words) {
    r[at++] = static_cast<char>(static_cast<uint16_t>(w) & 0xFF);
    r[at++] = static_cast<char>(static_cast<uint16_t>(w) >> 8);
  }
  return r;
}

TEST_F(ShellControl, ControlLoadReplacesADegenerateCalibrationBlock) {
  // The block is two groups of three words. Equal outer words in either group replace all six: 10,
  // 20, 10 in the first group also discards the usable 40, 50, 60 in the second.
  const std::string defaults = with_block0({-127, 0, 127, -127, 0, 127});
  const struct {
    std::string file, want;
  } cases[] = {
      {with_block0({10, 20, 30, 40, 50, 60}), with_block0({10, 20, 30, 40, 50, 60})},
      {with_block0({10, 20, 10, 40, 50, 60}), defaults},  // word 2 equals word 0
      {with_block0({10, 20, 30, 40, 50, 40}), defaults},  // word 5 equals word 3
  };
  for (const auto& c : cases) {
    g.dir().write(kit::MAINS_CTRL_FILE, c.file);
    // The shell's form returns 0 even after a good load, where the intro's form returns 1, so the
    // result cannot be read the same way in both programs.
    EXPECT_EQ(control_load(), 0);
    EXPECT_EQ(rec(), c.want);
  }
}

TEST_F(ShellControl, AShortOrMissingControlFileEndsTheShell) {
  const std::string msg = "control_load: assertion at line 265 for CTL.DAT (the module name is not ported)";
  EXPECT_EQ(kit::fatal_message([] { control_load(); }), msg);
  // One byte short of the 37 is enough to stop the shell, although the intro completes a file of
  // this length.
  g.dir().write(kit::MAINS_CTRL_FILE, full_record().substr(0, 36));
  EXPECT_EQ(kit::fatal_message([] { control_load(); }), msg);
}

TEST_F(ShellControl, ControlSaveGoesThroughFileWrite) {
  g.put_bytes(g.ctrl(), full_record());
  control_save();
  EXPECT_EQ(g.dir().read(kit::MAINS_CTRL_FILE), full_record());
}

TEST_F(ShellControl, FileWriteRefusesAPathLongerThanItsTemporary) {
  // 16 + 6 x 9 = 70 characters of folder: a 9-character name fills the 80
  // bytes with its NUL, a 10-character one does not fit.
  std::string prefix = PREFIX, rel;
  // The same folders are built twice: with backslashes for the program's own path, and with
  // slashes for the place in the temporary folder where the test looks.
  for (int i = 0; i < 6; ++i) {
    prefix += "DDDDDDDD\\";
    rel += "DDDDDDDD/";
  }
  // Writing this file creates the folders, so the refusal further down is due to the length of the
  // path and not to a missing folder.
  g.dir().write(rel + "KEEP", "");
  g.prog().put_str(g.prog().var(G_data_prefix), prefix);
  const uint16_t src = g.str("0123456789");
  file_write(g.str("ABCDE.DAT"), src, 10);
  EXPECT_EQ(g.dir().read(rel + "ABCDE.DAT"), "0123456789");
  const uint16_t longer = g.str("ABCDEF.DAT");
  EXPECT_EQ(kit::fatal_message([&] { file_write(longer, src, 10); }),
            "file_write: assertion at line 245 for ABCDEF.DAT (the module name is not ported)");
  // The refusal must leave nothing behind, not even an empty file under the long name.
  EXPECT_FALSE(std::filesystem::exists(g.dir().path() / (rel + "ABCDEF.DAT")));
  const uint16_t missing_folder = g.str("NONE\\X.DAT");
  EXPECT_EQ(kit::fatal_message([&] { file_write(missing_folder, src, 10); }),
            "file_write: assertion at line 245 for NONE\\X.DAT (the module name is not ported)");
}

TEST_F(ShellControl, FileReadGivesTheBytesRead) {
  g.dir().write("REC.DAT", "abcdef");
  // The dots mark the bytes that file_read did not touch. A file of 6 bytes read with room for 8
  // leaves the last two as they were.
  const uint16_t dst = g.prog().plant(std::string(8, '.').data(), 8);
  EXPECT_EQ(file_read(g.str("REC.DAT"), dst, 8), 6);
  EXPECT_EQ(g.bytes_at(dst, 8), "abcdef..");
  // A missing file is reported as 0 bytes read and does not stop the program.
  EXPECT_EQ(file_read(g.str("NONE.DAT"), dst, 8), 0);
}

TEST_F(ShellControl, RealismLoadTakesThePresetOnlyWhenNothingIsRead) {
  const uint16_t dst = g.prog().plant(std::string(16, '.').data(), 16);
  const uint16_t name = g.str("REAL.DAT");
  const struct {
    const char* file;  // null: missing
    std::string want;
  } cases[] = {
      {"0123456789abcdefXYZ", "0123456789abcdef"},
      {"01234", "01234..........."},
      {"", std::string(16, '\x50')},
      {nullptr, std::string(16, '\x50')},
  };
  // A partial read counts as a read: five bytes stay in front of eleven untouched dots, and no
  // preset is applied. The preset's 0x50 bytes come from the fake service, whose recorded calls
  // show whether it was asked.
  for (const auto& c : cases) {
    std::filesystem::remove(g.dir().path() / "REAL.DAT");
    if (c.file) g.dir().write("REAL.DAT", c.file);
    g.put_bytes(dst, std::string(16, '.'));
    fakes.calls.clear();
    realism_load(name, dst);
    EXPECT_EQ(g.bytes_at(dst, 16), c.want);
    EXPECT_EQ(fakes.calls.size(), c.want == std::string(16, '\x50') ? 1u : 0u);
  }
}

TEST_F(ShellControl, RealismSaveCurrentWritesTheBlockOfTheLaunchMode) {
  g.put_bytes(LM_REAL_CAREER, "career-block-16b");
  g.put_bytes(LM_REAL_SINGLE, "single-block-16b");
  // Only the value 1 selects the career block; 0 and 2 both select the single one.
  for (uint8_t launch : {uint8_t{1}, uint8_t{0}, uint8_t{2}}) {
    // Both files go before each save, so the check that the other file is absent cannot be upset
    // by an earlier round.
    std::filesystem::remove(g.dir().path() / kit::MAINS_REAL_CAREER);
    std::filesystem::remove(g.dir().path() / kit::MAINS_REAL_SINGLE);
    ds_wr8(LM_LAUNCH_BYTE, launch);
    realism_save_current();
    EXPECT_EQ(g.dir().read(launch == 1 ? kit::MAINS_REAL_CAREER : kit::MAINS_REAL_SINGLE),
              launch == 1 ? "career-block-16b" : "single-block-16b");
    EXPECT_FALSE(std::filesystem::exists(g.dir().path() / (launch == 1 ? kit::MAINS_REAL_SINGLE : kit::MAINS_REAL_CAREER)));
  }
  realism_save(g.str("R.DAT"), LM_REAL_SINGLE);
  EXPECT_EQ(g.dir().read("R.DAT"), "single-block-16b");
}

TEST_F(ShellControl, MakeNameBuildsTheVolumeOrTheKindFolderForm) {
  const uint16_t base = g.str("SND"), ext = g.str("SX");
  const struct {
    uint16_t vols;
    int16_t n;
    const char* want;
  } cases[] = {{0, -1, "SX\\SND.SX"}, {0, 12, "SX\\SND12.SX"}, {1, 0, "SND0.SX"}, {1, -5, "SND.SX"}};
  // With volumes active the name stands alone, otherwise it gets a folder named after the
  // extension. A negative n adds no number, but 0 does: SND0.SX.
  for (const auto& c : cases) {
    ds_wr16(g.prog().var(G_vol_active), c.vols);
    // The name is built in one fixed buffer, so the next call overwrites it and a caller must use
    // or copy it first.
    EXPECT_EQ(make_name(base, c.n, ext), LM_NAME_BUF);
    EXPECT_EQ(g.prog().str_at(LM_NAME_BUF), c.want);
  }
}

TEST_F(ShellControl, ResourceConfigurationLinesAreReadFoundAndFreed) {
  std::string text;
  for (int i = 0; i < 55; ++i) text += "line " + std::to_string(i) + "\n";
  text = "[snd]\n" + std::string(60, 'x') + "\n" + text;
  g.dir().write("RES.CFG", text);
  EXPECT_EQ(rcfg_load(g.str("RES.CFG"), g.str("r")), 50);
  EXPECT_EQ(ds_rd16(LM_RCFG_COUNT), 50);
  // A line over 50 characters comes in two pieces.
  EXPECT_EQ(g.prog().str_at(ds_rd16(LM_RCFG_LINES + 2)), std::string(50, 'x'));
  EXPECT_EQ(g.prog().str_at(ds_rd16(LM_RCFG_LINES + 4)), "xxxxxxxxxx");
  // rcfg_find gives the line after the match, and the key may be just a part of the line: "snd" is
  // found in "[snd]".
  EXPECT_EQ(g.prog().str_at(rcfg_find(g.str("snd"))), std::string(50, 'x'));
  EXPECT_EQ(g.prog().str_at(rcfg_find(g.str("line 3"))), "line 4");
  EXPECT_EQ(rcfg_find(g.str("absent")), 0);
  EXPECT_EQ(rcfg_find(g.str("line 46")), 0);  // the last line read has none after it
  rcfg_free();
  EXPECT_EQ(ds_rd16(LM_RCFG_COUNT), 0);
  EXPECT_EQ(rcfg_load(g.str("NONE.CFG"), g.str("r")), 0);
}

TEST(ConfigStubs, TheIntrosDeadConfigurationRoutinesStop) {
  kit::catch_fatal_and_exit();
  EXPECT_EQ(kit::fatal_message([] { cfg_lookup(); }), "cfg_lookup: dead code");
  EXPECT_EQ(kit::fatal_message([] { config_read(); }), "config_read: dead code (RESOURCE.CFG is never read)");
  EXPECT_EQ(kit::fatal_message([] { config_write(); }), "config_write: dead code");
}

TEST(ShellServices, AServiceThatIsNotBuiltStops) {
  kit::catch_fatal_and_exit();
  // The capture installs an empty set of services at once and keeps the old set, which comes back
  // when the test is left, even after a failure.
  const kit::OnLeave back([saved = shell_services_set({})] { shell_services_set(saved); });
  EXPECT_EQ(kit::fatal_message([] { shell_main_menu(); }), "main_menu is not ported");
  EXPECT_EQ(kit::fatal_message([] { shell_real_apply_preset(0, 0); }), "real_apply_preset is not ported");
  EXPECT_EQ(kit::fatal_message([] { shell_data_load(); }), "shell_data_load is not ported");
}

}  // namespace

}  // namespace test_dos_control_file
