// Mission preparation end to end on the synthetic shell: a career pilot of
// service A's fighter squadron, whose schedule asks for a patrol, on the
// flight deck under scripted input: the aircraft viewer (a turn, a zoom
// out, exit), the next mission (generated from the schedule), its
// briefing, the flight map with the whole route, the preflight screen
// (the loadout and the formation each stepped once), fly. The deck
// returns with the fly flag set and the player's flight record holding
// the loadout and formation chosen on the preflight screen; flown, the
// mission leaves for the flight program with its script and hand-off.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "campaign/mission_model.h"
#include "campaign/world_positions.h"
#include "core/mem.h"
#include "dos/lm_main.h"
#include "kit/kit_bmp_file.h"
#include "kit/kit_fltdeck.h"
#include "kit/kit_gfx_data.h"
#include "kit/kit_fltmap.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_quick_missions.h"
#include "kit/kit_lm_ready.h"
#include "kit/kit_lm_roster.h"
#include "kit/kit_lm_script_reader.h"
#include "kit/kit_main_menu.h"
#include "kit/kit_prog.h"
#include "kit/kit_shell.h"
#include "kit/kit_viewer.h"
#include "shell/alert.h"
#include "shell/brief.h"
#include "shell/careermenu.h"
#include "shell/fltdeck.h"
#include "shell/fltmap.h"
#include "shell/preflight.h"
#include "shell/view.h"

namespace test_shell_mission_prep_e2e {

namespace {

using Samples = std::vector<kit::ShellSample>;

constexpr uint16_t MPE_SEED = 0x2468;

bool mpe_on(far_ptr table) { return ds_rd32(LM_HS_TABLE) == table; }

Samples mpe_hold(const kit::ShellRect& r, int pumps) {
  const int x = r.x + r.w / 2, y = r.y + r.h / 2;
  Samples s = {kit::mouse_at(x, y), kit::idle()};
  for (int i = 0; i < pumps; ++i) s.push_back(kit::mouse_at(x, y, 1));
  s.push_back(kit::mouse_at(x, y, 0));
  s.push_back(kit::idle());
  return s;
}

Samples mpe_click(const kit::ShellRect& r) {
  const int x = r.x + r.w / 2, y = r.y + r.h / 2;
  return {kit::mouse_at(x, y), kit::idle(), kit::mouse_at(x, y, 1), kit::mouse_at(x, y, 1), kit::mouse_at(x, y, 0),
          kit::idle()};
}

// The viewer's exit button where the viewer has put it (showing one type,
// it moves left).
kit::ShellRect mpe_exit_rect() {
  kit::ShellRect r = kit::ViewScreenKit::rect(VW_E_EXIT);
  r.x = static_cast<int16_t>(far_rd16(far_add(LM_VW_HS, static_cast<uint32_t>(HS_BYTES * VW_E_EXIT + HS_X))));
  return r;
}

struct MissionPrep : ::testing::Test {
  kit::ShellRig rig;
  kit::MainMenuKit menu{rig};
  kit::BriefScreenKit brief{rig};
  kit::PreflightScreenKit preflight_screen{rig};
  kit::ViewerScene scene{rig};
  kit::ViewScreenKit view_screen{rig};
  kit::MiniCampaign mc;

  MissionPrep() {
    kit::fltdeck_patrol_pilot(rig.lm(), mc, MPE_SEED);
    kit::FltMapScreenKit map{rig, kit::LMC_AREA + 1};
    scene.aircraft_files(3, 80);  // a size the viewer zooms
    kit::FltDeckKit deck{rig, kit::BriefScreenKit::SCREEN, static_cast<uint8_t>(kit::LMC_SERVICE_A)};
    ds_wr16(LM_BR_SELECTOR, 0xFFFF);
  }
  ~MissionPrep() override { wd_close(); }
};

// The player's scripted session: each step waits (idle samples) until its
// screen is up, then gives its input; the route is stepped with Enter
// until it has been drawn whole.
struct MpeDriver {
  explicit MpeDriver(kit::ShellRig& r) : rig(r) {}
  kit::ShellRig& rig;
  int phase = 0;
  size_t fed = 0;
  // What the steps saw.
  std::vector<int16_t> view_d, view_b;
  int route_keys = 0;
  uint8_t pf_ready = 0xEE, loadout_in = 0, formation_in = 0, loadout_out = 0, formation_out = 0;
  std::vector<uint8_t> listed;

  void add(const Samples& s) {
    for (const kit::ShellSample& k : s) rig.script_add(k);
  }
  // Input for a screen once its table is up, after the pumps of its
  // opening.
  void on_screen(const Samples& s) {
    add(Samples(8, kit::idle()));
    add(s);
  }
  void next() {
    if (fed++ > 6000) return;  // stuck: let the rig's overrun end it
    switch (phase) {
      case 0:
        if (!mpe_on(LM_FD_TABLE)) return add({kit::idle()});
        on_screen(kit::FltDeckKit::click(FD_VIEWER));
        phase = 1;
        return;
      case 1:
        if (!mpe_on(LM_VW_HS)) return add({kit::idle()});
        on_screen(mpe_hold(kit::ViewScreenKit::rect(VW_E_TURN_LEFT), 6));
        add(mpe_hold(kit::ViewScreenKit::rect(VW_E_ZOOM_OUT), 40));
        add(mpe_click(mpe_exit_rect()));
        phase = 2;
        return;
      case 2:
        if (!mpe_on(LM_FD_TABLE)) return add({kit::idle()});
        on_screen(kit::FltDeckKit::click(FD_NEXT));
        phase = 3;
        return;
      case 3:
        if (!mpe_on(LM_BR_TABLE)) return add({kit::idle()});
        on_screen(kit::BriefScreenKit::click(BR_MAP));
        phase = 4;
        return;
      case 4:
        if (!mpe_on(LM_FM_TABLE)) return add({kit::idle()});
        on_screen(kit::FltMapScreenKit::click(FM_E_ROUTE));
        phase = 5;
        return;
      case 5:
        if (ds_rd8(LM_FM_ROUTE_ON) == 0) {
          ++route_keys;
          return add({kit::idle(), kit::key_tap(kit::SC_ENTER)});
        }
        add(kit::FltMapScreenKit::click(FM_ENTRIES - 1));
        phase = 6;
        return;
      case 6:
        if (!mpe_on(LM_BR_TABLE)) return add({kit::idle()});
        on_screen(kit::BriefScreenKit::click(BR_PREFLIGHT));
        phase = 7;
        return;
      case 7:
        if (!mpe_on(LM_PF_TABLE)) return add({kit::idle()});
        pf_ready = ds_rd8(LM_PF_READY);
        loadout_in = ds_rd8(LM_PF_LOADOUT);
        formation_in = ds_rd8(LM_PF_FORMATION);
        for (uint16_t i = 0; i < ds_rd8(LM_PF_LISTED); ++i)
          listed.push_back(ds_rd8(static_cast<uint16_t>(LM_PF_FORM_LIST + i)));
        on_screen(kit::PreflightScreenKit::click(PF_E_LOADOUT));
        add(Samples(4, kit::idle()));
        add(kit::PreflightScreenKit::click(PF_E_FORMATION));
        add(Samples(4, kit::idle()));
        phase = 8;
        return;
      case 8:
        loadout_out = ds_rd8(LM_PF_LOADOUT);
        formation_out = ds_rd8(LM_PF_FORMATION);
        add(kit::PreflightScreenKit::click(PF_FLY));
        phase = 9;
        return;
      default:
        add({kit::idle()});
        return;
    }
  }
};

TEST_F(MissionPrep, TheViewerTheBriefingTheMapAndThePreflightLeadToTheFlight) {
  MpeDriver d{rig};
  rig.script({kit::idle()});
  rig.before_sample = [&d, this](size_t) {
    if (d.phase == 1 || d.phase == 2) {
      if (mpe_on(LM_VW_HS)) {
        d.view_d.push_back(static_cast<int16_t>(ds_rd16(LM_VW_CAM_D)));
        d.view_b.push_back(static_cast<int16_t>(ds_rd16(LM_VW_CAM_B)));
      }
    }
    if (rig.script_left() <= 1) d.next();
  };
  ds_wr8(LM_FD_FLY_FLAG, 0x55);
  kit::LmStop stop;
  try {
    stop = kit::lm_stop([] { flight_deck(); });
  } catch (const kit::ScriptOverrun&) {
    FAIL() << "the session stalled in step " << d.phase;
  }
  ASSERT_FALSE(stop.stopped()) << stop.module << ":" << stop.line << " " << stop.fatal << " in step " << d.phase;
  EXPECT_EQ(d.phase, 9);
  EXPECT_TRUE(rig.stand_ins.empty());

  // The viewer turned by whole steps and zoomed out, never past 850.
  ASSERT_FALSE(d.view_d.empty());
  EXPECT_NE(d.view_b.back(), d.view_b.front());
  EXPECT_EQ((d.view_b.back() - d.view_b.front()) % 0x800, 0);  // the kit's turn step
  EXPECT_GT(d.view_d.back(), d.view_d.front());
  for (int16_t v : d.view_d) EXPECT_LE(v, VW_MAX_AIR);

  // The generated mission reached the briefing with no ready-made number
  // (the preflight screen saw -1), and its route took keys to step.
  EXPECT_EQ(d.pf_ready, 0);
  EXPECT_GT(d.route_keys, 0);

  // Fly: the deck returned with the flag set; the flight record holds the
  // loadout after 1 (2: available without items) and the second listed
  // formation (the flight table lists formation f as code f - 8).
  EXPECT_EQ(ds_rd8(LM_FD_FLY_FLAG), 1);
  EXPECT_EQ(ds_rd8(LM_FD_IN_CAREER), 1);
  EXPECT_EQ(ds_rd8(mm_header(MH_MODE)), MODE_CAREER);
  EXPECT_EQ(ds_rd8(mm_header(MH_TYPE)), MT_PATROL);
  EXPECT_EQ(d.loadout_in, 1);
  EXPECT_EQ(d.loadout_out, 2);
  const uint8_t first = kit::LMQM_FORMATION_A - 8, second = kit::LMQM_FORMATION_A2 - 8;
  ASSERT_EQ(d.listed, (std::vector<uint8_t>{first, second}));
  EXPECT_EQ(d.formation_in, first);
  EXPECT_EQ(d.formation_out, second);
  const uint16_t lead = mm_flight(0, 0);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(lead + FS_LOADOUT)), 2);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(lead + FS_FORMATION)), second);
  EXPECT_NE(ds_rd16(static_cast<uint16_t>(lead + FS_WAYPOINTS)), 0) << "the flown mission is not freed";
}

}  // namespace

}  // namespace test_shell_mission_prep_e2e

namespace test_shell_mission_prep_e2e {

namespace {

// Then the career flies it: fly_mission writes the mission script and the
// hand-off record and leaves for the flight program (code 3). The script
// reads back whole, the hand-off names a career patrol of service A.
TEST_F(MissionPrep, TheChosenMissionIsHandedToTheFlightProgram) {
  kit::plant_lm_data_file_names(rig.dir());
  const kit::Bytes pal = kit::pal_file(kit::MainMenuKit::palette(), {});
  rig.dir().write("PAL/P37.PAL", std::string(pal.begin(), pal.end()));
  const kit::Bytes pic = kit::scr_plane_file(320, 200, kit::MainMenuKit::background(), kit::HiPlane::Vga);
  rig.dir().write("SCR/P37.SCR", std::string(pic.begin(), pic.end()));
  MpeDriver d{rig};
  rig.script({kit::idle()});
  rig.before_sample = [&d, this](size_t) {
    if (rig.script_left() <= 1) d.next();
  };
  flight_deck();
  ASSERT_EQ(d.phase, 9);
  ASSERT_EQ(ds_rd8(LM_FD_FLY_FLAG), 1);
  const kit::LmStop stop = kit::lm_stop([] {
    const std::optional<int> code = kit::exit_code_of([] { fly_mission(CM_FLY_CAREER); });
    EXPECT_EQ(code, 3);
  });
  ASSERT_FALSE(stop.stopped()) << stop.module << ":" << stop.line << " " << stop.fatal;
  std::string why;
  const auto script = kit::read_script(kit::file_bytes(rig.dir(), kit::LMR_SCRIPT), &why);
  ASSERT_TRUE(script) << why;
  EXPECT_FALSE(script->aircraft.empty());
  EXPECT_FALSE(script->waypoints.empty());
  ASSERT_TRUE(kit::has_file(rig.dir(), kit::LMK_HANDOFF_FILE));
  const kit::LmSimIn hand = kit::sim_in_from(kit::file_bytes(rig.dir(), kit::LMK_HANDOFF_FILE));
  EXPECT_EQ(hand.launch, MODE_CAREER);
  EXPECT_EQ(hand.type, MT_PATROL);
  EXPECT_EQ(hand.service, static_cast<uint8_t>(kit::LMC_SERVICE_A));
}

}  // namespace

}  // namespace test_shell_mission_prep_e2e
