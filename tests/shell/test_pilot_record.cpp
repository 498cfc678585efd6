// The pilot-record screen on the shell rig with the kit's roster screens:
// every value entry's text (999 where capped, not for the career score and
// entry 20), the name plate's label and badges, the title bar from the
// mission data whichever pilot is shown, the ribbons left to right in
// medal order at their placements, and the screen's loading and freeing
// around its loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "campaign/pilot_rec.h"
#include "core/mem.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_dialog_pixels.h"
#include "kit/kit_gfx.h"
#include "kit/kit_lm_roster.h"
#include "kit/kit_pages.h"
#include "kit/kit_roster.h"
#include "kit/kit_roster_screen.h"
#include "kit/kit_shell.h"
#include "kit/kit_shell_model.h"
#include "shell/alert.h"
#include "shell/pilot_record.h"
#include "shell/roster.h"
#include "shell/screen.h"

namespace test_shell_pilot_record {

namespace {

using kit::LmPilot;

std::string ds_text(uint16_t at) {
  std::string s;
  for (uint16_t a = at; ds_rd8(a) != 0 && s.size() < 200; ++a) s += static_cast<char>(ds_rd8(a));
  return s;
}

struct PilotRecord : ::testing::Test {
  kit::ShellRig rig;
  kit::RosterScreenKit screens{rig};
  PilotRecord() { rig.script({}); }
  // The value entry i drawn: its text.
  std::string value(int16_t i) {
    hs_set_table(LM_PR_TABLE, PR_ENTRIES);
    hs_load(LM_PR_TABLE, i);
    pr_draw_value();
    return ds_text(LM_PR_TEXT);
  }
};

TEST_F(PilotRecord, ValuesAreCappedAt999ButTheScoreAndEntry20) {
  LmPilot p = kit::sample_pilot(1);
  p.score = 1000;
  p.missions = p.campaigns = p.successes = p.own_planes = p.own_ships = 1000;
  p.own_targets = 5;
  p.squadron = -1;
  p.service = 4;
  p.cur_day = 31;  // 1 February 1942
  kit::put_current_pilot(p);
  ds_wr8(static_cast<uint16_t>(LM_PR_SERVICES + PR_SERVICE_NAME_BYTES * 4), 'a');
  ds_wr8(static_cast<uint16_t>(LM_PR_SERVICES + PR_SERVICE_NAME_BYTES * 4 + 1), 0);
  struct Case {
    int16_t entry;
    std::string text;
  };
  const Case cases[] = {
      {PRV_SCORE, "1000"}, {PRV_MISSIONS, "999"},  {PRV_DAY, "FEB 1/42"},   {PRV_SERVICE, "A"},
      {PRV_SQUADRON, ""},  {PRV_CAMPAIGNS, "999"}, {PRV_SUCCESSES, "999"}, {PRV_AIRCRAFT, "999"},
      {PRV_SHIPS_TARGETS, "999"}, {PRV_SHIPS, "1000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(value(c.entry), c.text) << c.entry;
    EXPECT_EQ(far_rd16(far_add(hs_entry(LM_PR_TABLE, c.entry), HS_LABEL)), LM_PR_TEXT) << c.entry;
  }
  // Below the cap the figure stands; another entry leaves the text.
  p.missions = 998;
  p.own_ships = 990;
  p.own_targets = 9;
  kit::put_current_pilot(p);
  EXPECT_EQ(value(PRV_MISSIONS), "998");
  EXPECT_EQ(value(PRV_SHIPS_TARGETS), "999");
  EXPECT_EQ(value(3), "999");
  p.score = -5;
  kit::put_current_pilot(p);
  EXPECT_EQ(value(PRV_SCORE), "-5");
}

// The name plate: the format filled with the rank's name and the pilot's
// name, upper-cased, becomes the entry's label; the side's badge (frame
// 8 + side of the set at 5FE4h) at (x + 9, y + 1) and (x + width - 22,
// y + 1). Sides 0, 1 and 5 (service 10, the last); ranks 0 and 41 (the
// table's last).
TEST_F(PilotRecord, TheNamePlateShowsRankNameAndTheSidesBadgeAtBothEnds) {
  screens.look.grow_insignia(14);
  const kit::ShellRect r{40, 40, 240, 24};
  struct Case {
    uint8_t side, rank;
    std::string name, label;
  };
  const Case cases[] = {
      {0, 0, "abcdefghijklmno", "RANK0 ABCDEFGHIJKLMNO"},
      {1, 41, "Kay", "RANK41 KAY"},
      {5, 7, "x", "RANK7 X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    LmPilot p = kit::sample_pilot(0);
    p.side = c.side;
    p.rank = c.rank;
    p.name = c.name;
    kit::put_current_pilot(p);
    kit::draw_loaded_entry(rig, r, pr_draw_nameplate);
    EXPECT_EQ(ds_text(LM_PR_TEXT), c.label);
    EXPECT_EQ(far_rd16(far_add(ds_rd32(LM_HS_ENTRY), HS_LABEL)), LM_PR_TEXT);
    const std::vector<uint8_t> page = kit::dialog_back_page();
    const kit::FrameSpec& badge = screens.look.insignia[size_t{8} + c.side];
    for (const int x0 : {r.x + 9, r.x + r.w - 22}) {
      int opaque = 0;
      for (int y = 0; y < badge.h; ++y)
        for (int x = 0; x < badge.w; ++x) {
          const uint8_t want = badge.pixels[static_cast<size_t>(y * badge.w + x)];
          if (want == 0) continue;
          ++opaque;
          EXPECT_EQ(page[static_cast<size_t>((r.y + 1 + y) * 320 + x0 + x)], want) << x0 << " " << x << "," << y;
        }
      EXPECT_GT(opaque, 0);
    }
  }
}

TEST_F(PilotRecord, TheTitleBarShowsTheMissionsServiceWhicheverPilotIsShown) {
  auto bar = [] {
    hs_set_table(LM_PR_TABLE, PR_ENTRIES);
    hs_load(LM_PR_TABLE, 0);
    pr_draw_bg();
    std::vector<uint8_t> page = kit::page_pixels(drv_rd16(DRV_PAGE_WRITE));
    page.resize(320 * 23);
    return page;
  };
  screen_open(PR_SCREEN, 0, PR_STRINGS_BYTES, 1);
  ds_wr8(LM_PR_MISSION_SERVICE, 3);
  ds_wr16(LM_PR_MISSION_DAY, 10);
  LmPilot a = kit::sample_pilot(0), b = kit::sample_pilot(5);
  a.service = 0;
  b.service = 9;
  kit::put_current_pilot(a);
  const std::vector<uint8_t> with_a = bar();
  kit::put_current_pilot(b);
  EXPECT_EQ(bar(), with_a);
  ds_wr8(LM_PR_MISSION_SERVICE, 9);
  EXPECT_NE(bar(), with_a);
}

TEST_F(PilotRecord, RibbonsFollowOneAnotherInMedalOrderAtTheirPlacements) {
  struct Case {
    std::vector<int> medals;
  };
  for (const Case& c : {Case{{0, 3, 4, 12, 19}}, Case{{}}}) {
    LmPilot p = kit::sample_pilot(2);
    p.medals = {};
    for (const int m : c.medals) p.medals[static_cast<size_t>(m)] = 1;
    p.squadron = -1;
    kit::put_current_pilot(p);
    std::vector<uint8_t> front;
    std::vector<kit::ShellSample> s = {kit::idle()};
    for (const kit::ShellSample& k : kit::RosterScreenKit::click(kit::RosterScreenKit::RECORD_LEAVE)) s.push_back(k);
    rig.script(s);
    rig.before_sample = [&front](size_t i) {
      if (i == 1) front = kit::page_pixels(drv_rd16(DRV_PAGE_FRONT));
    };
    pilot_record();
    ASSERT_EQ(front.size(), 320u * 200u);
    EXPECT_EQ(ds_rd16(LM_PR_MEDALS), 0);
    EXPECT_EQ(ds_rd16(LM_PR_INSIGNIA), 0);
    // Expected places, from the placements: x from the box's x + 8, on by
    // width + 2.
    int x = kit::RosterScreenKit::MEDAL_BOX.x + 8;
    std::vector<bool> seen(20, false);
    for (const int m : c.medals) {
      const auto& [y, w] = screens.ribbons[static_cast<size_t>(m)];
      const auto at = static_cast<size_t>((y + 2) * 320 + x + 1);
      EXPECT_EQ(front[at], kit::RosterScreenKit::ribbon_colour(m)) << m;
      x += w + 2;
    }
    // No other ribbon colour anywhere in the box.
    const kit::ShellRect box = kit::RosterScreenKit::MEDAL_BOX;
    for (int yy = box.y; yy < box.y + box.h; ++yy)
      for (int xx = box.x; xx < box.x + box.w; ++xx) {
        const uint8_t px = front[static_cast<size_t>(yy * 320 + xx)];
        for (int m = 0; m < 20; ++m)
          if (px == kit::RosterScreenKit::ribbon_colour(m)) seen[static_cast<size_t>(m)] = true;
      }
    for (int m = 0; m < 20; ++m) {
      bool awarded = false;
      for (const int a : c.medals) awarded = awarded || a == m;
      EXPECT_EQ(seen[static_cast<size_t>(m)], awarded) << m;
    }
  }
}

}  // namespace

}  // namespace test_shell_pilot_record
