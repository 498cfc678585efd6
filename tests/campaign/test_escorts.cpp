// The escort generator: the offset points beside the midpoint of the
// player's base and the target on planted positions (short reach, the
// extended reach of a loadout above 7).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "campaign/aircraft.h"
#include "campaign/escorts.h"
#include "campaign/mission_build.h"
#include "campaign/mission_model.h"
#include "campaign/mission_types.h"
#include "core/mem.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_kamikaze.h"
#include "kit/kit_lm_quick_missions.h"

namespace test_campaign_escorts {

namespace {

using P3 = std::array<int32_t, 3>;
uint16_t at(uint16_t base, uint16_t field) { return static_cast<uint16_t>(base + field); }
P3 pos(uint16_t off) {
  return {static_cast<int32_t>(ds_rd32(off)), static_cast<int32_t>(ds_rd32(at(off, 4))),
          static_cast<int32_t>(ds_rd32(at(off, 8)))};
}
void set_pos(uint16_t off, const P3& p) {
  for (uint16_t k = 0; k < 3; ++k) ds_wr32(at(off, static_cast<uint16_t>(4 * k)), static_cast<uint32_t>(p[k]));
}

class EscortPoints : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::lmk_add_world(mc, kit::lmk_kamikaze_types());
    kit::lmk_install_world(g, mc, MT_ESCORT);
    mission_reset();
    ds_wr16(at(mm_flight(0, 0), FS_TYPE), static_cast<uint16_t>(kit::LMQM_FIGHTER));
    ASSERT_EQ(ac_range(kit::LMQM_FIGHTER), 300);
    ASSERT_EQ(ac_range_ext(kit::LMQM_FIGHTER), 450);
  }
  kit::LmGame g;
  kit::MiniCampaign mc;
};

// The base at 0 and the target on the x axis (exact plane distances). A
// quarter of the reach: 300 x 21,128 / 4 = 1,584,600; with a loadout above
// 7, 750 x 21,128 / 4 = 3,961,500.
TEST_F(EscortPoints, OffsetByHalfWhatAQuarterOfTheReachLeavesBeyondTheMidpoint) {
  struct Case {
    const char* what;
    int8_t loadout;
    int32_t t;
    int32_t a_x, c_x;
  };
  const Case cases[] = {
      {"short reach: both on the midpoint", 1, 4000000, 2000000, 2000000},
      {"a quarter just reaching the midpoint", 1, 3169200, 1584600, 1584600},
      {"(1,584,600 - 1,000,000) / 2 aside", 1, 2000000, 1292300, 707700},
      {"loadout 7 has the plain reach", 7, 4000000, 2000000, 2000000},
      {"loadout 8: (3,961,500 - 2,000,000) / 2 aside", 8, 4000000, 2980750, 1019250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ds_wr8(at(mm_flight(0, 0), FS_LOADOUT), static_cast<uint8_t>(c.loadout));
    set_pos(LM_ESCT_PLAYER_BASE, {0, 0, 500});
    set_pos(LM_ESCT_TARGET, {c.t, 0, 0});
    StackMark mark;
    const uint16_t a = stk_alloc(MWP_BYTES), cc = stk_alloc(MWP_BYTES);
    escort_points(a, cc);
    EXPECT_EQ(pos(a), (P3{c.a_x, 0, 250}));
    EXPECT_EQ(pos(cc), (P3{c.c_x, 0, 250}));
  }
}

}  // namespace

}  // namespace test_campaign_escorts
