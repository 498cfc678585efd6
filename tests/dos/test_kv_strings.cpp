// The flight program's string helpers and its small shell services on the
// synthetic flight program: the character replacement, the device file
// name, the fixed-buffer number, the uncalled list and swap routines, the
// calibration blocks, the tick timeouts, the switches and the existence
// test of a file; the mission shell's extension rule.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/host/host.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/file_load.h"
#include "dos/kv_shell_services.h"
#include "dos/kv_strings.h"
#include "dos/res_name.h"
#include "dos/shell_files.h"
#include "kit/kit_mains_kv.h"
#include "kit/kit_synth.h"

namespace test_dos_kv_strings {

namespace {

TEST(KvStrings, StrSubstReplacesTheFirstMatchIncludingTheZero) {
  struct Case {
    const char* s;
    char c, r;
    const char* want;
  };
  const Case cases[] = {
      {"a_b_c", '_', '.', "a.b_c"},
      {"abc", 'x', 'y', "abc"},
      {"", 'x', 'y', ""},
  };
  kit::SynthFlight f;
  for (const Case& c : cases) {
    const uint16_t s = f.str(c.s);
    EXPECT_EQ(str_subst(s, static_cast<uint8_t>(c.c), static_cast<uint8_t>(c.r)), s);
    EXPECT_EQ(f.prog().str_at(s), c.want) << c.s;
  }
  // The closing zero is found too: replacing it joins the next text.
  const uint16_t s = f.str("ab");
  f.str("cd");
  str_subst(s, 0, '+');
  EXPECT_EQ(f.prog().str_at(s).substr(0, 3), "ab+");
}

TEST(KvStrings, MakeFilenameDevCutsTheNameBehindTheLeadUnlessTheFlagIsSet) {
  kit::SynthFlight f;
  f.prog().put_str(KV_EXT_SEPARATOR, ".");
  ds_wr8(KV_DEV_NAME_LEAD, '$');
  struct Case {
    uint8_t flag;
    const char* name;
    const char* want;
  };
  const Case cases[] = {
      {0, "ADLIB", "$ADLIB.DRV"},
      {0, "LONGERNAME", "$LONGERN.DRV"},
      {0, "AB.XYZ", "$AB.DRV"},
      {1, "LONGERNAME", "LONGERNAME.DRV"},
  };
  for (const Case& c : cases) {
    ds_wr8(layout_var(G_drv_dac_flag), c.flag);
    const uint16_t got = make_filename_dev(f.str(c.name), f.str("DRV"));
    EXPECT_EQ(got, KV_FILENAME_BUF);
    EXPECT_EQ(f.prog().str_at(got), c.want) << c.name;
    // The separator after the cut name's buffer is left alone.
    EXPECT_EQ(f.prog().str_at(KV_EXT_SEPARATOR), ".");
  }
}

TEST(KvStrings, ItoaStaticWritesItsBuffer) {
  kit::SynthFlight f;
  for (auto [n, want] : std::vector<std::pair<int16_t, std::string>>{{0, "0"}, {-32768, "-32768"}, {417, "417"}}) {
    EXPECT_EQ(itoa_static(n), KV_ITOA_BUF);
    EXPECT_EQ(f.prog().str_at(KV_ITOA_BUF), want);
  }
}

TEST(KvStrings, UncalledListAndSwapRoutines) {
  kit::SynthFlight f;
  const uint16_t a = f.str("A.TXT"), b = f.str("B"), c = f.str("C.X.Y");
  const uint16_t list = f.prog().plant_words({a, b, c});
  strip_ext_all(list, 3);
  EXPECT_EQ(f.prog().str_at(a), "A");
  EXPECT_EQ(f.prog().str_at(b), "B");
  EXPECT_EQ(f.prog().str_at(c), "C");
  EXPECT_EQ(strlist_remove(list, f.str("B"), 3), 2);
  EXPECT_EQ(ds_rd16(list), a);
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(list + 2)), c);
  EXPECT_EQ(strlist_remove(list, f.str("Z"), 2), 2);

  const uint16_t x = f.str("1234"), y = f.str("abcd");
  memswap(x, y, 3);
  EXPECT_EQ(f.prog().str_at(x), "abc4");
  EXPECT_EQ(f.prog().str_at(y), "123d");
  // Far areas: the same bytes through unnormalised pointers.
  const far_ptr fx = make_far(static_cast<uint16_t>(f.prog().dgroup() - 1), static_cast<uint16_t>(x + 16));
  memswap_huge(fx, make_far(f.prog().dgroup(), y), 4);
  EXPECT_EQ(f.prog().str_at(x), "123d");
  EXPECT_EQ(f.prog().str_at(y), "abc4");
}

TEST(KvServices, CalibPtrAndSwitches) {
  kit::SynthFlight f;
  EXPECT_EQ(calib_ptr(0), 0x4F60);
  EXPECT_EQ(calib_ptr(1), 0x4F6C);
  EXPECT_EQ(calib_ptr(3), 0x4F84);
  joy_flight_set(-1);
  mouse_flag_set(1);
  EXPECT_EQ(ds_rd16(0x0B20), 0xFFFF);
  EXPECT_EQ(ds_rd16(0x0B1E), 1);
}

TEST(KvServices, TimeoutsFollowTheTickCounterWhileTheTimerRuns) {
  kit::SynthFlight f;
  const uint16_t rec = f.plant(std::vector<uint8_t>(TIMEOUT_BYTES, 0));
  const uint16_t installed = layout_var(G_timer_installed);
  ds_wr32(KV_SIM_TICKS, 0xFFFFFFFE);  // the difference wraps as unsigned
  timeout_start(rec, 3);
  EXPECT_EQ(ds_rd32(rec), 0xFFFFFFFEu);
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(rec + 4)), 3);
  // No timer: the counter stands still, every timeout has expired.
  ds_wr8(installed, 0);
  EXPECT_EQ(timeout_expired(rec), 1);
  ds_wr8(installed, 1);
  for (auto [now, want] : std::vector<std::pair<uint32_t, int16_t>>{{0xFFFFFFFE, 0}, {1, 0}, {2, 1}}) {
    ds_wr32(KV_SIM_TICKS, now);
    EXPECT_EQ(timeout_expired(rec), want) << now;
  }
  ds_wr32(KV_SIM_TICKS, 0);
  timeout_start(rec, 100);
  timeout_expire(rec);
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(rec + 4)), 0);
  EXPECT_EQ(ds_rd32(rec), 0xFFFFFFFFu);
  EXPECT_EQ(timeout_expired(rec), 1);
}

TEST(KvServices, FileExists) {
  kit::SynthFlight f;
  f.prog().put_str(KV_READ_MODE, "rb");
  kit::kv_stdio_start();
  std::ofstream(std::string(host_game_dir()) + "/THERE.DAT") << "x";
  EXPECT_EQ(kv_file_exists(f.str("THERE.DAT")), 1);
  EXPECT_EQ(kv_file_exists(f.str("NOTHERE.DAT")), 0);
  // It was closed: it opens again as often as asked.
  for (int i = 0; i < 30; ++i) ASSERT_EQ(kv_file_exists(f.str("THERE.DAT")), 1);
}

TEST(ShellNames, ResAddExtInPlaceOrInTheKindFolder) {
  kit::SynthFlight f(kit::FlightSpec{.id = PROG_LM});
  f.prog().put_str(LM_EXT_SEP, ".");
  f.prog().put_str(LM_DIR_SEP, "/");
  const uint16_t ext = f.str("SCR");
  ds_wr16(layout_var(G_vol_active), 1);
  uint16_t name = f.prog().plant_str(std::string("SCREENS") + std::string(12, '\0'));
  EXPECT_EQ(res_add_ext(name, ext), name);
  EXPECT_EQ(f.prog().str_at(name), "SCREENS.SCR");
  ds_wr16(layout_var(G_vol_active), 0);
  name = f.prog().plant_str(std::string("PARTS") + std::string(12, '\0'));
  EXPECT_EQ(res_add_ext(name, ext), LM_KIND_BUF);
  EXPECT_EQ(f.prog().str_at(LM_KIND_BUF), "SCR/PARTS.SCR");
  EXPECT_EQ(f.prog().str_at(name), "PARTS.SCR");
}

}  // namespace

}  // namespace test_dos_kv_strings
