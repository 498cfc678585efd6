// The briefing: the text variant (anti-shipping and ground attack from
// their ship group or place, otherwise one draw kept while set), the
// enemy's side (target's service, else side 1's first flight, else side
// 2's), the text substitution's two names and the screen's Esc.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "campaign/mission_model.h"
#include "campaign/string_tables.h"
#include "core/mem.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_strings.h"
#include "shell/brief.h"
#include "shell/menu.h"

namespace test_shell_brief {

namespace {

int16_t selector() { return static_cast<int16_t>(ds_rd16(LM_BR_SELECTOR)); }

TEST(BriefVariant, ShipGroupOrPlaceElseOneDrawKept) {
  kit::LmGame g;
  // Anti-shipping: byte 2 of the first ship group, whatever was chosen.
  ds_wr8(mm_header(MH_TYPE), MT_ANTI_SHIP);
  ds_wr8(mm_ship_group(0) + SG_CONVOY_B1, 2);
  ds_wr16(LM_BR_SELECTOR, 1);
  brief_pick_variant();
  EXPECT_EQ(selector(), 2);
  // Ground attack: the kind of the target place (the index's low byte).
  ds_wr8(mm_header(MH_TYPE), MT_GROUND);
  ds_wr16(mm_flight(0, 0) + FS_TARGET, 0x0104);
  ds_wr8(mm_place(4) + PL_KIND, 7);
  brief_pick_variant();
  EXPECT_EQ(selector(), 7);
  // Otherwise a draw of 0-2 while none is chosen, kept afterwards (the
  // round trip through the preflight screen shows the same text).
  ds_wr8(mm_header(MH_TYPE), MT_PATROL);
  for (int i = 0; i < 20; ++i) {
    ds_wr16(LM_BR_SELECTOR, 0xFFFF);
    brief_pick_variant();
    EXPECT_GE(selector(), 0);
    EXPECT_LE(selector(), 2);
    const int16_t drawn = selector();
    brief_pick_variant();
    EXPECT_EQ(selector(), drawn);
  }
}

TEST(BriefEnemy, TargetsServiceElseSide1ElseSide2) {
  kit::LmGame g;
  // Services 3 and 4 are side 0, up to 2 side 1, 5 to 7 side 2.
  const struct {
    const char* what;
    uint8_t type;
    int16_t side1_flights;
    uint8_t want;
  } cases[] = {{"anti-shipping: group 1's service 6", MT_ANTI_SHIP, 1, 2},
               {"ground attack: place 1's service 3", MT_GROUND, 1, 0},
               {"side 1 has flights: its first, service 1", MT_PATROL, 1, 1},
               {"side 1 has none: side 2's first, service 5", MT_SWEEP, 0, 2}};
  ds_wr16(mm_flight(0, 0) + FS_TARGET, 1);
  ds_wr8(mm_ship_group(1) + SG_SERVICE, 6);
  ds_wr8(mm_place(1) + PL_SERVICE, 3);
  ds_wr8(mm_flight(1, 0) + FS_SERVICE, 1);
  ds_wr8(mm_flight(2, 0) + FS_SERVICE, 5);
  for (const auto& c : cases) {
    ds_wr8(mm_header(MH_TYPE), c.type);
    ds_wr16(LM_FLIGHT_COUNTS + 2, static_cast<uint16_t>(c.side1_flights));
    ds_wr8(LM_BR_ENEMY_SIDE, 0xEE);
    brief_pick_enemy();
    EXPECT_EQ(ds_rd8(LM_BR_ENEMY_SIDE), c.want) << c.what;
  }
}

TEST(BriefSubst, TheEnemysTwoNamesAndNothingElse) {
  kit::LmGame g;
  kit::plant_lm_string_modes(g);
  std::vector<std::vector<std::string>> groups(12);
  groups[11] = {"side0", "side1", "side0s", "side1s"};
  g.dir().write("BR.DAT", kit::lm_string_table(groups));
  lm_strings_load_24e3(g.str("BR.DAT"));
  ds_wr8(LM_BR_ENEMY_SIDE, 1);
  EXPECT_EQ(kit::far_cstr(brief_subst('e')), "side1");
  EXPECT_EQ(kit::far_cstr(brief_subst('a')), "side1s");
  EXPECT_EQ(brief_subst('x'), 0u);
  EXPECT_EQ(brief_subst('E'), 0u);
  strings_free();
}

}  // namespace

}  // namespace test_shell_brief
