// The shell kit's own promises that the data layer's tests lean on: the far
// data below the data segment, and stops taken apart one after another in
// one game.
#include <gtest/gtest.h>

#include <string>

#include "core/mem.h"
#include "core/host/host.h"
#include "dos/error_exits.h"
#include "kit/kit.h"
#include "kit/kit_lm.h"

namespace test_campaign_lm_kit {

namespace {

TEST(LmKit, DataSegmentLiesAboveTheShellsFarData) {
  kit::LmGame g;
  EXPECT_GE(cur_dgroup, kit::LM_DGROUP_PARA);
  EXPECT_EQ(kit::far_cstr(make_far(0x4E84, 0)), kit::lm_module_text(0x4E84));
  EXPECT_EQ(kit::far_cstr(make_far(0x4DE1, 0)), "M4DE1.C");
}

TEST(LmKit, StopsAreTakenApartOneAfterAnother) {
  kit::LmGame g;
  const uint16_t note = g.str("FILE.DAT");
  for (int round = 0; round < 2; ++round) {
    const kit::LmStop s = kit::lm_stop([&] { assert_fail(make_far(0x4E84, 0), 1071, note); });
    EXPECT_TRUE(s.asserted);
    EXPECT_EQ(s.module, "M4E84.C");
    EXPECT_EQ(s.line, 1071);
    EXPECT_EQ(s.note, "FILE.DAT");
    EXPECT_NE(s.state.find("seed="), std::string::npos);
  }
  EXPECT_EQ(kit::lm_stop_text([] { assert_fail0(make_far(0x4E9E, 0), 70); }), "M4E9E.C:70");
  EXPECT_EQ(kit::lm_stop_text([] {}), "(no stop)");
  EXPECT_EQ(kit::lm_stop_text([] { host_fatal("x is not ported"); }), "x is not ported");
}

}  // namespace

}  // namespace test_campaign_lm_kit
