// The career's progress after a mission on the shell rig (see
// kit_career_after.h).
#include "kit/kit_career_after.h"

#include "campaign/campaigns.h"
#include "campaign/record_table.h"
#include "campaign/shell_rng.h"
#include "campaign/squadrons.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/lm_main.h"
#include "kit/kit_lm_bigmap.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_squadcard.h"
#include "kit/kit_lm_squads.h"
#include "kit/kit_lm_stations.h"
#include "kit/kit_lm_strings.h"
#include "kit/kit_lm_worldpos.h"
#include "kit/kit_screen_table.h"
#include "shell/bigmap.h"
#include "shell/roster.h"
#include "shell/screen.h"
#include "shell/squadinf.h"
#include "shell/textbox.h"

namespace kit {

namespace {

// Cells of the shell's data the kit plants, as the image gives them.
constexpr uint16_t CAK_END_STR_BASE = 0x0694, CAK_END_STR_EXT = 0x0699;
constexpr uint16_t CAK_MOVE_STR_NAME = 0x06EB, CAK_AIRCRAFT_STR_NAME = 0x06F4;
constexpr uint16_t CAK_DAY_NEXT = 0x4304;
constexpr uint16_t CAK_RESULT_FLAGS = 2, CAK_RESULT_WORD14 = 14;
constexpr uint16_t CAK_TB_WAIT = 0x0E18;

WpFile cak_base_at(int32_t x, int16_t id) {
  WpFile f;
  WpObject o;
  o.id = static_cast<uint16_t>(id);
  o.positions = {{0, {{x, 0, 0}}}};
  o.kinds = {{0, 3}};
  o.sides = {{0, 0}};
  o.services = {{0, LMC_SERVICE_B}};
  f.objects = {o};
  f.names = {{static_cast<uint16_t>(id), "Base"}};
  return f;
}

// The screen table with the card's, the map's and the box's screens
// under their kits' names (the kits each write a table of their own).
void cak_screen_table(ShellRig& rig) {
  std::vector<ScreenNames> screens;
  for (int i = 0; i < 62; ++i) {
    if (i == SI_SCREEN_SIDE || i == SI_SCREEN_OTHER)
      screens.push_back({"TBOX", "SQC"});
    else if (i == BM_SCREEN)
      screens.push_back({"TBOX", "BMS"});
    else if (i == TB_SCREEN)
      screens.push_back({"TBOX", "TB"});
    else
      screens.push_back({"P" + std::to_string(i), "S" + std::to_string(i)});
  }
  const Bytes table = screen_table_file(screens);
  rig.dir().write("TAB/SCRTAB0.TAB", std::string(table.begin(), table.end()));
}

}  // namespace

void plant_shell_rng_draws(const std::vector<uint16_t>& values) {
  // lm_rng_next adds the words at k and j: with j 28 places ahead and
  // zero there, the draws are the words at k in turn.
  for (int i = 0; i < LM_RNG_WORDS; ++i) ds_wr16(static_cast<uint16_t>(LM_RNG_LAG + 2 * i), 0);
  for (size_t i = 0; i < values.size() && i < 28; ++i) ds_wr16(static_cast<uint16_t>(LM_RNG_LAG + 2 * i), values[i]);
  ds_wr8(LM_RNG_K, 0);
  ds_wr8(LM_RNG_J, 28);
  ds_wr16(LM_RNG_COUNTER, 0);
}

uint16_t shell_rng_counter() { return ds_rd16(LM_RNG_COUNTER); }

CareerAfterKit::CareerAfterKit(ShellRig& r, bool screens) : rig(r), cs(r) {
  LmGame& g = rig.lm();
  if (screens) {
    tb = std::make_unique<TextBoxKit>(rig);
    lmsc_card(*tb, {"S0", "%s SQUADRON", "%s", "PREV", "NEXT", "CANCEL", "CHOOSE", "DONE", "S8", "S9", "S10", "S11",
                    "S12"},
              "A WORD ON THE SQUADRON");
  }
  // Module 2: ISLAND WAR (1 Feb - 30 Jun 1944), LATE WAR after it, QUIET
  // WAR whose squadrons have no mission in 1944.
  const uint16_t bit_b = 1u << LMC_SERVICE_B;
  cs.mc.campaigns[2].push_back({"LATE WAR", 9, bit_b, {7, 1, 44}, {11, 30, 44}, {}, "INTRO LATE", "END LATE"});
  cs.mc.campaigns[2].push_back({"QUIET WAR", 9, bit_b, {1, 1, 44}, {5, 30, 44}, {0, 1}, "INTRO QUIET", "END QUIET"});
  // Module 0's set goes on in 1945 for the service: another set to join.
  cs.mc.campaigns[0].push_back({"LAST PUSH", 7, bit_b, {0, 15, 45}, {5, 30, 45}, {}, "INTRO LAST", "END LAST"});
  cs.install(true);
  // The card's kit lists its squadrons in ISLAND WAR; QUIET WAR lists the
  // two of module 0.
  campaign_load(2);
  island = campaign_first();
  late = static_cast<int16_t>(island + 1);
  quiet = static_cast<int16_t>(island + 2);
  island_end = campaign_end(island);
  late_end = campaign_end(late);
  campaign_close();
  day0 = lmq_carrier_day0();

  if (screens) {
    const uint8_t latest = ds_rd8(LM_LATEST_MODULE);
    ds_wr8(LM_LATEST_MODULE, 0);
    lmb_map(*tb, {"STATION MAP", "AT ", "CARRIER", "AIRFIELD"},
            map_label_file({{140, 75, 200, 90, 0, 150, 80}}, std::string("HILL") + '\0'), 100, 60,
            cak_base_at(62172000, LMS_PLACE), cak_base_at(0, LMS_PLACE));
    cak_screen_table(rig);
    screens_load();
    ds_wr8(LM_LATEST_MODULE, latest);
    dec = std::make_unique<DecisionKit>(rig);
    rig.dir().write(DecisionKit::set_text_path(2), "THE ISLAND SET GOES ON ELSEWHERE");
    lm_plant_data_file(g, CAK_END_STR_BASE, CAK_END_STR_EXT, "CEND", "TXT", lm_string_table({{END_TEXT}}));
    // These two are whole names, opened as they stand (the game folder's
    // top without volumes).
    g.put(CAK_MOVE_STR_NAME, std::string("MV.TXT", 7));
    rig.dir().write("MV.TXT", lm_string_table({{"M0"}, {"M1"}, {"M2"}, {MOVE_TEXT}}));
    g.put(CAK_AIRCRAFT_STR_NAME, std::string("AC.TXT", 7));
    rig.dir().write("AC.TXT", lm_string_table({{"A0"}, {"A NEW AIRCRAFT"}}));
    ds_wr16(CAK_TB_WAIT, 3);
  }
}

LmPilot CareerAfterKit::pilot(int16_t campaign, int16_t squadron, uint16_t next_day, uint16_t cur_day,
                              uint16_t first_unwalked, int16_t aircraft, int16_t station) {
  LmRoster r = roster_of({{"ACE", {}}});
  LmPilot& p = r.pilots[0];
  p.side = 0;
  p.service = static_cast<uint8_t>(LMC_SERVICE_B);
  p.cset = 2;
  p.status = 0;
  p.campaign = campaign;
  p.squadron = squadron;
  p.next_day = next_day;
  p.cur_day = cur_day;
  p.sched_state = 0xFFFF;
  if (squadron >= 0 && (aircraft < 0 || station < 0)) {
    const bool was_open = ds_rd8(LM_SQ_OPEN) != 0;
    squad_open();
    if (aircraft < 0) aircraft = static_cast<int16_t>(squad_aircraft(squadron, next_day));
    if (station < 0) station = static_cast<int16_t>(squad_station(squadron, next_day));
    if (!was_open) squad_close();
  }
  p.aircraft = aircraft;
  p.station = station;
  put_roster(rig.dir(), r);
  put_current_pilot(p);
  ds_wr16(CAK_DAY_NEXT, first_unwalked);
  return p;
}

void CareerAfterKit::result(uint8_t flags, int16_t word14) {
  const uint16_t rec = layout_var(G_sim_out);
  ds_wr8(static_cast<uint16_t>(rec + CAK_RESULT_FLAGS), flags);
  ds_wr16(static_cast<uint16_t>(rec + CAK_RESULT_WORD14), static_cast<uint16_t>(word14));
}

std::vector<ShellSample> CareerAfterKit::through_box() { return {idle(), idle(4), idle()}; }

std::vector<ShellSample> CareerAfterKit::through_end_text() {
  return {idle(), key_tap(kit::SC_ESC), idle()};
}

}  // namespace kit
