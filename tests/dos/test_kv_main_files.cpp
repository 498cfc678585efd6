// The flight program's preference and control files: read at the flight's
// set-up (prefs_load), handed to the control options and the calibration
// blocks, and written back at the exit (sim_exit) unless a tape was
// watched (preference file) or the flight did not ask for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "core/mem.h"
#include "dos/kv_main.h"
#include "dos/kv_shell_services.h"
#include "kit/kit_mains_kv.h"

namespace test_dos_kv_main_files {

namespace {

using kit::Bytes;
using kit::KvMain;
using kit::KvMainRun;
using kit::KvMainSpec;

Bytes sim_in(uint8_t launch) {
  Bytes b(SIM_IN_BYTES, 0);
  b[SIM_IN_LAUNCH] = launch;
  return b;
}

Bytes prefs_bytes() {
  Bytes b(PREFS_BYTES);
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(0xA0 + i);
  return b;
}

// A control record whose option bytes include negative ones.
Bytes control_bytes() {
  Bytes b(CONTROL_BYTES);
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i + 1);
  b[6] = 0xFF;
  b[10] = 0x80;
  b[12] = 0x7F;
  return b;
}

std::string prefs_name(char first) { return std::string(1, first) + (kit::KVK_PREFS + 1); }

TEST(KvMainFiles, CareerFlightReadsAndWritesBothFiles) {
  KvMainSpec setup;
  setup.sim_in = sim_in(1);
  KvMain k(setup);
  k.put_file(prefs_name('c'), prefs_bytes());
  k.put_file(kit::KVK_CONTROL, control_bytes());
  const KvMainRun r = k.run();
  ASSERT_EQ(r.fatal, "");
  ASSERT_EQ(r.code, 2);
  EXPECT_EQ(k.file(prefs_name('c')), prefs_bytes());
  EXPECT_EQ(k.file(prefs_name('m')), std::nullopt);
  EXPECT_EQ(k.file(kit::KVK_CONTROL), control_bytes());
  // The option words in the order 8, 6, 7, 10, 11, 12, sign-extended.
  EXPECT_EQ(r.options, (std::vector<uint16_t>{0x0009, 0xFFFF, 0x0008, 0xFF80, 0x000C, 0x007F}));
  for (uint16_t i = 0; i < CALIB_BLOCK_BYTES; ++i) {
    EXPECT_EQ(ds_rd8(static_cast<uint16_t>(calib_ptr(0) + i)), control_bytes()[CONTROL_CALIB0 + i]);
    EXPECT_EQ(ds_rd8(static_cast<uint16_t>(calib_ptr(1) + i)), control_bytes()[CONTROL_CALIB1 + i]);
  }
  EXPECT_EQ(ds_rd16(KV_JOY_FLIGHT), 0xFFFF);
  EXPECT_EQ(ds_rd16(KV_MOUSE_ON), 0x0008);
}

TEST(KvMainFiles, OptionWordsAndCalibrationGoBackIntoTheControlFile) {
  KvMainSpec setup;
  // The flight changes option 11 (its word's low byte goes back) and a byte
  // of calibration block 1.
  setup.during_flight = [] {
    lin_wr16(KV_CONTROL_OPTIONS[4].linear, 0x0105);
    ds_wr8(static_cast<uint16_t>(calib_ptr(1) + 3), 0xEE);
  };
  KvMain k(setup);
  k.put_file(kit::KVK_CONTROL, control_bytes());
  ASSERT_EQ(k.run().code, 2);
  Bytes want = control_bytes();
  want[11] = 0x05;
  want[CONTROL_CALIB1 + 3] = 0xEE;
  EXPECT_EQ(k.file(kit::KVK_CONTROL), want);
}

TEST(KvMainFiles, TapeModesWriteTheControlFileOnly) {
  for (uint8_t launch : std::initializer_list<uint8_t>{2, 3}) {
    KvMainSpec setup;
    setup.sim_in = sim_in(launch);
    KvMain k(setup);
    const KvMainRun r = k.run();
    SCOPED_TRACE(launch);
    ASSERT_EQ(r.code, 2);
    EXPECT_EQ(k.file(prefs_name('m')), std::nullopt);
    EXPECT_EQ(k.file(prefs_name('c')), std::nullopt);
    EXPECT_EQ(k.file(kit::KVK_CONTROL), kit::kvk_control_defaults());
    EXPECT_NE(std::find(r.calls.begin(), r.calls.end(), "simprefs_save"), r.calls.end());
  }
}

TEST(KvMainFiles, NothingIsWrittenUnlessTheFlightAsks) {
  KvMainSpec setup;
  setup.save_at_exit = 0;
  KvMain k(setup);
  const KvMainRun r = k.run();
  ASSERT_EQ(r.code, 2);
  EXPECT_EQ(k.file(prefs_name('m')), std::nullopt);
  EXPECT_EQ(k.file(kit::KVK_CONTROL), std::nullopt);
  EXPECT_EQ(std::find(r.calls.begin(), r.calls.end(), "simprefs_save"), r.calls.end());
}

TEST(KvMainFiles, MissingOrShortControlFileTakesTheDefaults) {
  {
    KvMain k;
    ASSERT_EQ(k.run().code, 2);
    EXPECT_EQ(k.file(kit::KVK_CONTROL), kit::kvk_control_defaults());
    // Other flights than a career use the 'm' preference file.
    EXPECT_EQ(k.file(prefs_name('m')), Bytes(PREFS_BYTES, 0));
  }
  {
    KvMain k;
    const Bytes all = control_bytes();
    const Bytes head(all.begin(), all.begin() + 10);
    k.put_file(kit::KVK_CONTROL, head);
    ASSERT_EQ(k.run().code, 2);
    Bytes want = kit::kvk_control_defaults();
    std::copy(head.begin(), head.end(), want.begin());
    EXPECT_EQ(k.file(kit::KVK_CONTROL), want);
  }
}

}  // namespace

}  // namespace test_dos_kv_main_files
