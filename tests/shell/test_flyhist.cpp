// The historical-missions screen on the shell rig: the list holds the shown
// campaign's missions of the chosen service only, with that mission's
// picture and file; a service without historical campaigns gets message 23
// after the screen has been drawn once, keeps the previous service and is
// asked again, and a service with a campaign then ends the message; a
// mission file above 58 activates module 1; the realism screen for the
// chosen service; a long service name cut to its slot; the module's stops (a
// missing bitmap, an action outside 4-16, a negative name index).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "campaign/campaigns.h"
#include "campaign/historic.h"
#include "campaign/mission_model.h"
#include "campaign/ready_missions.h"
#include "campaign/record_table.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_campsel.h"
#include "kit/kit_chooser.h"
#include "kit/kit_fltmap.h"
#include "kit/kit_flyhist.h"
#include "kit/kit_heap.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_calendar.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_historic.h"
#include "kit/kit_lm_ready.h"
#include "kit/kit_lm_strings.h"
#include "kit/kit_lm_roster.h"
#include "kit/kit_pages.h"
#include "kit/kit_prog.h"
#include "kit/kit_realism_screen.h"
#include "kit/kit_requester.h"
#include "kit/kit_shell.h"
#include "shell/alert.h"
#include "shell/brief.h"
#include "shell/dialogs.h"
#include "shell/draw.h"
#include "shell/flyhist.h"
#include "shell/listbox.h"
#include "shell/preflight.h"
#include "shell/realism.h"

namespace test_shell_flyhist {

namespace {

using Samples = std::vector<kit::ShellSample>;
using K = kit::FlyHistKit;

Samples fh_cat(std::initializer_list<Samples> parts) {
  Samples out;
  for (const Samples& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Samples fh_opening() { return Samples(8, kit::idle()); }
// The screen's opening, then Esc.
Samples fh_esc() {
  Samples s = fh_opening();
  s.push_back(kit::key_tap(kit::SC_ESC));
  s.push_back(kit::idle());
  return s;
}

size_t fh_used_blocks() {
  size_t n = 0;
  for (const kit::HeapBlock& b : kit::heap_blocks()) n += b.used ? 1 : 0;
  return n;
}

// A press on visible row r of the list.
Samples fh_pick_row(int r) {
  const kit::ShellRect l = K::row(r);
  const int x = l.x + 10, y = l.y + 2;
  return {kit::mouse_at(x, y), kit::idle(), kit::mouse_at(x, y, 1), kit::mouse_at(x, y, 0), kit::idle(), kit::idle()};
}

struct FlyHist : ::testing::Test {
  kit::ShellRig rig;
  kit::CampSelKit cs{rig, 62};
  kit::ChooserKit chooser{rig};
  kit::RequesterKit req{rig, cs.look, 24};
  kit::BriefScreenKit brief{rig};
  kit::FlyHistKit fh{rig, cs};
  // What each pump saw: the current table.
  std::vector<far_ptr> tables;
  std::function<void(size_t)> also;

  FlyHist() {
    fh.install();
    rig.lm().put(LM_TODAY, kit::lm_day_split(0, 1, 42));
    kit::ChooserKit::service_list({0, 1, 3});
    chooser.write_names({"ZERO", "ONE", "TWO", "THREE"}, {"N0"});
    rig.before_sample = [this](size_t i) {
      tables.push_back(ds_rd32(LM_HS_TABLE));
      if (also) also(i);
    };
  }
  // The picture entry's frame colour on the front page (0 when none).
  static uint8_t picture_colour() {
    const std::vector<uint8_t> page = kit::page_pixels(drv_rd16(DRV_PAGE_FRONT));
    const kit::ShellRect r = K::rect(K::E_PICTURE);
    return page[static_cast<size_t>((r.y + 3) * 320 + r.x + 3)];
  }
  static std::vector<uint8_t> synopsis_pixels() {
    const std::vector<uint8_t> page = kit::page_pixels(drv_rd16(DRV_PAGE_FRONT));
    const kit::ShellRect r = K::rect(K::E_SYNOPSIS);
    std::vector<uint8_t> px;
    for (int y = r.y; y < r.y + r.h; ++y)
      for (int x = r.x; x < r.x + r.w; ++x) px.push_back(page[static_cast<size_t>(y * 320 + x)]);
    return px;
  }
  bool table_seen(far_ptr t) const {
    for (const far_ptr s : tables)
      if (s == t) return true;
    return false;
  }
};

// Service 0 lists missions 0 and 2 of campaign 0 (files 10 and 12,
// pictures 1 and 3); service 1 lists mission 1 only. The picture and the
// synopsis follow the selected row; leaving returns with the tables closed and nothing
// flown.
TEST_F(FlyHist, RowsOfTheChosenServiceWithTheirPicturesAndSynopses) {
  struct Seen {
    int16_t count = -1;
    uint8_t colour = 0;
    std::vector<uint8_t> synopsis;  // the synopsis entry's pixels
  };
  std::vector<Seen> seen;
  size_t mark_a = 0, mark_b = 0, mark_c = 0;
  const Samples s = fh_cat({fh_opening(), {kit::idle()}, fh_pick_row(1), {kit::idle()},
                            K::click(K::E_SERVICE), kit::ChooserKit::after_opening(kit::ChooserKit::pick_row(1)),
                            fh_opening(), {kit::idle(), kit::key_tap(kit::SC_ESC), kit::idle()}});
  mark_a = fh_opening().size();
  mark_b = mark_a + 1 + fh_pick_row(1).size();
  mark_c = s.size() - 2;
  also = [&](size_t i) {
    if (i == mark_a || i == mark_b || i == mark_c)
      seen.push_back({static_cast<int16_t>(ds_rd16(LM_LB_COUNT)), picture_colour(), synopsis_pixels()});
  };
  rig.script(s);
  flyhist_run();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].count, 2);
  EXPECT_EQ(seen[0].colour, K::PICTURE_COL + 1);  // row 0: mission 0
  EXPECT_EQ(seen[1].colour, K::PICTURE_COL + 3);  // row 1: mission 2
  EXPECT_EQ(seen[2].count, 1);                    // service 1: mission 1 only
  EXPECT_EQ(seen[2].colour, K::PICTURE_COL + 2);
  // Each mission's own synopsis: three missions, three texts.
  EXPECT_NE(seen[0].synopsis, seen[1].synopsis);
  EXPECT_NE(seen[0].synopsis, seen[2].synopsis);
  EXPECT_NE(seen[1].synopsis, seen[2].synopsis);
  EXPECT_EQ(ds_rd8(LM_FH_SERVICE), 1);
  EXPECT_EQ(ds_rd8(LM_HIST_LOADED), 0);
  EXPECT_TRUE(rig.stand_ins.empty());
}

// Fly on row 1 of service 0: the script is mission 2's file (12), the
// briefing gets that number, module 0 is active; back from the briefing
// the loaded mission is freed, its flights' waypoint blocks too, and the
// screen returns.
TEST_F(FlyHist, FlyBriefsTheListedMissionAndBackReturns) {
  int16_t selector = -2;
  const Samples s = fh_cat({fh_opening(), fh_pick_row(1), K::click(K::E_FLY), Samples(10, kit::idle()),
                            {kit::key_tap(kit::SC_ESC), kit::idle()}});
  const size_t in_brief = s.size() - 3;
  also = [&](size_t i) {
    if (i == in_brief) selector = static_cast<int16_t>(ds_rd16(LM_BR_SELECTOR));
  };
  ds_wr8(LM_ACTIVE_MODULE, 2);
  rig.script(s);
  const size_t used = fh_used_blocks();
  flyhist_run();
  // Nothing of the screen, the loaded mission (its flights' waypoints
  // among it) or the briefing is left on the near heap.
  EXPECT_EQ(fh_used_blocks(), used);
  EXPECT_EQ(kit::heap_check(), "");
  EXPECT_TRUE(table_seen(LM_BR_TABLE));
  EXPECT_EQ(selector, 12);
  EXPECT_EQ(kit::file_bytes(rig.dir(), kit::LMR_SCRIPT), K::mission_file(12));
  EXPECT_EQ(ds_rd8(LM_ACTIVE_MODULE), 0);
  EXPECT_EQ(ds_rd8(mm_header(MH_MODE)), MODE_READY);
  EXPECT_EQ(ds_rd8(LM_FLIGHTS + FS_SERVICE), 0);
  EXPECT_EQ(ds_rd32(LM_RM_TEXT_OFFSETS), 0u);
  EXPECT_EQ(ds_rd32(LM_RM_TEXTS), 0u);
  EXPECT_EQ(ds_rd16(LM_RM_AIRCRAFT_N), 0u);
}

// Service 1, campaign 1 (through the campaign picker): its one mission in
// file 59 activates module 1, and the briefing's fly request hands the
// mission over: the shell ends with code 3.
TEST_F(FlyHist, AFileAbove58IsModule1AndFlyingEndsTheShell) {
  const Samples s = fh_cat({fh_opening(), K::click(K::E_SERVICE), kit::ChooserKit::after_opening(kit::ChooserKit::pick_row(1)),
                            fh_opening(), K::click(K::E_CAMPAIGN), Samples(8, kit::idle()),
                            kit::CampSelKit::click(kit::CampSelKit::row(1)),
                            kit::CampSelKit::click(kit::CampSelKit::OK_BTN), fh_opening(), K::click(K::E_FLY),
                            Samples(10, kit::idle()), kit::BriefScreenKit::click(BR_FLY), Samples(20, kit::idle())});
  rig.script(s);
  const std::optional<int> code = kit::exit_code_of([] { flyhist_run(); });
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 3);
  EXPECT_EQ(ds_rd8(LM_ACTIVE_MODULE), 1);
  EXPECT_EQ(ds_rd8(LM_FLIGHTS + FS_SERVICE), 1);
  EXPECT_EQ(kit::file_bytes(rig.dir(), kit::LMR_SCRIPT), K::mission_file(59));
}

// Service 3 has no historical campaign: the screen is drawn once, then
// message 23 comes up; the chooser is asked again and, cancelled, leaves
// service 0 and its campaign as they were.
TEST_F(FlyHist, AServiceWithoutCampaignsGetsMessage23AfterOneFrame) {
  const auto req_close = kit::RequesterKit::click(kit::RequesterKit::layout(kit::RequesterKit::Form::Ok, 8).btn[0]);
  size_t first_fh_after_chooser = 0, req_seen_at = 0;
  also = [&](size_t i) {
    if (ds_rd16(LM_REQ_MSG) == FH_MSG_NO_CAMPAIGN && req_seen_at == 0) req_seen_at = i;
    if (req_seen_at == 0 && first_fh_after_chooser == 0 && table_seen(LM_FF_TABLE) &&
        ds_rd32(LM_HS_TABLE) == LM_FH_TABLE)
      first_fh_after_chooser = i;
  };
  ds_wr16(LM_REQ_MSG, 0xFFFF);
  const Samples s = fh_cat({fh_opening(), K::click(K::E_SERVICE),
                            kit::ChooserKit::after_opening(kit::ChooserKit::pick_row(2)), fh_opening(),
                            Samples(4, kit::idle()), req_close, Samples(4, kit::idle()),
                            kit::ChooserKit::after_opening(kit::ChooserKit::click(kit::ChooserKit::E_CANCEL)),
                            fh_opening(), {kit::key_tap(kit::SC_ESC), kit::idle()}});
  rig.script(s);
  flyhist_run();
  EXPECT_EQ(ds_rd16(LM_REQ_MSG), static_cast<uint16_t>(FH_MSG_NO_CAMPAIGN));
  ASSERT_NE(first_fh_after_chooser, 0u);
  EXPECT_LT(first_fh_after_chooser, req_seen_at);
  EXPECT_EQ(ds_rd8(LM_FH_SERVICE), 0);
  EXPECT_EQ(static_cast<int8_t>(ds_rd8(LM_FH_CAMPAIGN)), 0);
  EXPECT_EQ(ds_rd8(LM_FH_NONE_DUE), 0);
  // The chooser came up twice: before and after the message.
  int chooser_runs = 0;
  for (size_t i = 1; i < tables.size(); ++i)
    if (tables[i] == LM_FF_TABLE && tables[i - 1] != LM_FF_TABLE) ++chooser_runs;
  EXPECT_EQ(chooser_runs, 2);
}

// After the message a service that has a campaign is taken: the message
// is not due any more and the list shows that service's missions.
TEST_F(FlyHist, AfterTheMessageAServiceWithACampaignIsTaken) {
  const auto req_close = kit::RequesterKit::click(kit::RequesterKit::layout(kit::RequesterKit::Form::Ok, 8).btn[0]);
  int messages = 0;
  int16_t count = -1;
  uint16_t msg_before = 0xFFFF;
  ds_wr16(LM_REQ_MSG, 0xFFFF);
  const Samples s = fh_cat({fh_opening(), K::click(K::E_SERVICE),
                            kit::ChooserKit::after_opening(kit::ChooserKit::pick_row(2)), fh_opening(),
                            Samples(4, kit::idle()), req_close, Samples(4, kit::idle()),
                            kit::ChooserKit::after_opening(kit::ChooserKit::pick_row(1)), fh_opening(),
                            Samples(6, kit::idle()), {kit::key_tap(kit::SC_ESC), kit::idle()}});
  also = [&](size_t i) {
    const uint16_t msg = ds_rd16(LM_REQ_MSG);
    if (msg == FH_MSG_NO_CAMPAIGN && msg_before != msg) ++messages;
    msg_before = msg;
    if (ds_rd32(LM_HS_TABLE) == LM_FH_TABLE && i + 3 == s.size()) count = static_cast<int16_t>(ds_rd16(LM_LB_COUNT));
    // The requester's message word stays set: clear it once it is closed.
    if (ds_rd32(LM_HS_TABLE) == LM_FF_TABLE) ds_wr16(LM_REQ_MSG, 0xFFFF);
  };
  rig.script(s);
  flyhist_run();
  EXPECT_EQ(messages, 1);
  EXPECT_EQ(ds_rd8(LM_FH_SERVICE), 1);
  EXPECT_EQ(ds_rd8(LM_FH_NONE_DUE), 0);
  EXPECT_EQ(count, 1);
}

// The realism button runs the realism screen as for a quick mission of the
// chosen service, then the screen comes back.
TEST_F(FlyHist, TheRealismScreenRunsForTheServiceAndTheScreenComesBack) {
  kit::RealismScreenKit real{rig, std::vector<int8_t>(16, 5), std::vector<kit::RealBlock>(4, kit::RealBlock{})};
  ds_wr8(LM_REAL_IN_CAREER, 0);
  ds_wr8(mm_header(MH_MODE), MODE_CAREER);
  ds_wr8(LM_FLIGHTS + FS_SERVICE, 0x77);
  uint8_t mode_in_realism = 0xEE, service_in_realism = 0xEE;
  const Samples s = fh_cat({fh_opening(), K::click(K::E_REALISM), Samples(8, kit::idle()),
                            kit::RealismScreenKit::click(kit::RealismScreenKit::E_ACCEPT), fh_opening(),
                            {kit::key_tap(kit::SC_ESC), kit::idle()}});
  also = [&](size_t) {
    if (ds_rd32(LM_HS_TABLE) != LM_REAL_TABLE) return;
    mode_in_realism = ds_rd8(mm_header(MH_MODE));
    service_in_realism = ds_rd8(LM_FLIGHTS + FS_SERVICE);
  };
  rig.script(s);
  flyhist_run();
  EXPECT_EQ(mode_in_realism, MODE_QUICK);
  EXPECT_EQ(service_in_realism, 0);
  int fh_shown = 0;
  for (size_t i = 0; i < tables.size(); ++i)
    if (tables[i] == LM_FH_TABLE && (i == 0 || tables[i - 1] != LM_FH_TABLE)) ++fh_shown;
  EXPECT_EQ(fh_shown, 2);
}

// A service name longer than its 30-byte slot is cut to 29 characters:
// the next service's name stays whole.
TEST_F(FlyHist, ALongServiceNameStaysInItsSlot) {
  std::vector<std::string> group0;
  const std::string long_name(40, 'L');
  for (int i = 0; i < 160; ++i)
    group0.push_back(i == 133 ? long_name : i > 133 && i <= 143 ? K::service_name(i - 133) : "Z");
  rig.dir().write("FHNAMES.STR", kit::lm_string_table({group0}));
  std::string first, second;
  also = [&](size_t i) {
    if (i != 8) return;
    first = kit::far_cstr(make_far(cur_dgroup, ds_rd16(LM_FH_NAMES)));
    second = kit::far_cstr(make_far(cur_dgroup, ds_rd16(LM_FH_NAMES + 2)));
  };
  rig.script(fh_esc());
  flyhist_run();
  EXPECT_EQ(first, long_name.substr(0, FH_NAME_BYTES - 1));
  EXPECT_EQ(second, K::service_name(1));
}

// The module's stops: a bitmap that does not load and an action outside
// 4-16 stop at line 401, a negative name index at line 328.
TEST_F(FlyHist, StopsOfTheModule) {
  const auto stop_of = [&](const Samples& s) {
    rig.script(s);
    const kit::LmStop st = kit::lm_stop([] { flyhist_run(); });
    EXPECT_TRUE(st.asserted) << st.fatal;
    EXPECT_EQ(st.module, K::MODULE_TEXT);
    // What the stopped screen left open.
    campaign_close();
    hist_close();
    if (ds_rd16(LM_HISTNM_HANDLE) != 0) histnm_close();
    if (ds_rd16(LM_HISTSN_HANDLE) != 0) histsn_close();
    return st.line;
  };
  // Entry 1 made a button: its index is no action.
  const far_ptr e1 = hs_entry(LM_FH_TABLE, 1);
  far_wr32(far_add(e1, HS_CALLBACK), codeptr_far(FA_FH_BTN_CB));
  far_wr8(far_add(e1, HS_MASK), 0x7F);
  EXPECT_EQ(stop_of(fh_cat({fh_opening(), K::click(1)})), FH_LINE_RUN);
  far_wr8(far_add(e1, HS_MASK), EV_REDRAW);
  far_wr32(far_add(e1, HS_CALLBACK), codeptr_far(FA_FH_DRAW_LABEL));
  // A mission whose name index is negative.
  rig.dir().write(kit::lmc_loose_path(kit::lmc_file_name(kit::LMH_HIST, 0)),
                  kit::hist_module_file({{0, {{0xFFFF, 10, 1, 0}}}}));
  EXPECT_EQ(stop_of(fh_opening()), FH_LINE_NAME);
  std::filesystem::remove(rig.dir().path() / "BMP" / "FHPIC.BMP");
  EXPECT_EQ(stop_of({}), FH_LINE_RUN);
}

}  // namespace

}  // namespace test_shell_flyhist
