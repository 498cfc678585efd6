// The flight deck's table file, its name parts, the hub on the rig and a
// career pilot with a generated next mission.
#include "kit/kit_fltdeck.h"

#include <filesystem>

#include "campaign/calendar.h"
#include "campaign/mission_model.h"
#include "campaign/record_table.h"
#include "campaign/squad_schedule.h"
#include "campaign/squadrons.h"
#include "core/codeptr.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_patrols.h"
#include "kit/kit_lm_quick_missions.h"
#include "kit/kit_lm_ships.h"
#include "kit/kit_lm_squads.h"
#include "kit/kit_lm_strings.h"
#include "kit/kit_shell.h"
#include "shell/draw.h"
#include "shell/alert.h"
#include "shell/fltdeck.h"

namespace kit {

namespace {

void fdk_le16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

// The hub's buttons, relative to the window: a column of seven.
constexpr int16_t FDK_BTN_X = 20, FDK_BTN_Y0 = 20, FDK_BTN_DY = 16, FDK_BTN_W = 100, FDK_BTN_H = 12;
int16_t fdk_btn_y(int b) { return static_cast<int16_t>(FDK_BTN_Y0 + FDK_BTN_DY * (b - 1)); }

// The name parts, module `module`'s table whose row `service` puts the
// window at (FltDeckKit::X, FltDeckKit::Y) on `screen` (earlier rows on
// screen 0), the hub's table at its fixed far address and its links.
void fdk_plant_hub(ShellRig& rig, int module, int service, uint16_t screen) {
  plant_fltdeck_names(rig.lm());
  std::vector<FdRow> rows(static_cast<size_t>(service), FdRow{0, 0, 0});
  rows.push_back({static_cast<uint16_t>(FltDeckKit::X), static_cast<uint16_t>(FltDeckKit::Y), screen});
  rig.dir().write(fltdeck_path(module), fltdeck_table_file(rows));
  std::vector<HotspotSpec> e(FD_ENTRIES);
  e[0] = hs_spec(0, 0, 200, 150, codeptr_far(FA_FD_DRAW_WINDOW), EV_REDRAW, 0);
  for (int b = 1; b < FD_ENTRIES; ++b)
    e[static_cast<size_t>(b)] =
        hs_spec(FDK_BTN_X, fdk_btn_y(b), FDK_BTN_W, FDK_BTN_H, codeptr_far(FA_FD_BTN_CB), 0x7F, HSF_FOCUS);
  rig.hotspot_table_at(LM_FD_TABLE, e);
  fd_init();
}

}  // namespace

std::string fltdeck_table_file(uint16_t count, const std::vector<FdRow>& rows) {
  std::string out;
  fdk_le16(out, count);
  for (const FdRow& r : rows) {
    fdk_le16(out, r.x);
    fdk_le16(out, r.y);
    fdk_le16(out, r.screen);
  }
  return out;
}

std::string fltdeck_table_file(const std::vector<FdRow>& rows) {
  return fltdeck_table_file(static_cast<uint16_t>(rows.size()), rows);
}

void plant_fltdeck_names(LmGame& g) {
  g.put(0x0615, std::string(LMFD_BASE) + '\0');
  g.put(0x061D, std::string(LMC_EXT) + '\0');
  g.put(0x0621, std::string("rb") + '\0');
}

std::string fltdeck_path(int module) { return lmc_loose_path(lmc_file_name(LMFD_BASE, module)); }

void plant_flight_deck(ShellRig& rig, int module, int service, int screen) {
  fdk_plant_hub(rig, module, service, static_cast<uint16_t>(screen));
  rig.dir().write("SCD/S" + std::to_string(screen) + ".SCD", lm_scd_file({"DECK", "COPY"}));
}

}  // namespace kit

namespace kit {

FltDeckKit::FltDeckKit(ShellRig& rig, uint16_t screen, uint8_t service) {
  fdk_plant_hub(rig, 0, service, screen);
  module_set_active(0);
  ds_wr8(LM_FD_SERVICE, service);
  ds_wr8(LM_FD_KEEP_ROWS, 0);
}

ShellRect FltDeckKit::button(int b) {
  return {static_cast<int16_t>(X + FDK_BTN_X), static_cast<int16_t>(Y + fdk_btn_y(b)), FDK_BTN_W, FDK_BTN_H};
}

std::vector<ShellSample> FltDeckKit::click(int b) {
  const ShellRect r = button(b);
  const int x = r.x + 10, y = r.y + 5;
  return {idle(), mouse_at(x, y), idle(), mouse_at(x, y, 1), idle(), mouse_at(x, y, 0), idle()};
}

}  // namespace kit

namespace kit {

void fltdeck_patrol_pilot(LmGame& g, MiniCampaign& mc, uint16_t seed) {
  add_ships(mc);
  std::vector<FormationEntry> fs;
  for (int i = 0; i < 24; ++i) fs.push_back({"FORM" + std::to_string(i), {{2, {3}}, {3, {3, 3}}, {4, {3, 3, 3}}}});
  for (auto& f : mc.more_files)
    if (f.first == lmc_file_name(LMSH_FORM, 0)) f.second = formation_module_file(fs);
  // The world's tables_load reads the screen table of the latest module:
  // it gets the main menu kit's, when one is planted.
  const std::filesystem::path tab = g.dir().path() / "TAB";
  if (std::filesystem::exists(tab / "SCRTAB0.TAB"))
    std::filesystem::copy_file(tab / "SCRTAB0.TAB", tab / ("SCRTAB" + std::to_string(mc.latest) + ".TAB"),
                               std::filesystem::copy_options::overwrite_existing);
  lmpt_world(g, mc, MT_PATROL);
  lmqm_second_fighter_formation(g);
  plant_lm_mission_types({30, 31, MT_PATROL, 33, 34, 35, 36});
  ds_wr16(LM_PILOT_SQUADRON, static_cast<uint16_t>(LMQM_SQ_A_FIGHTERS));
  ds_wr16(LM_PILOT_SCHED_KEY, 0xFFFF);
  ds_wr16(LM_PILOT_NEXT_DAY, lmqm_day());
  ds_wr16(LM_PILOT_CUR_DAY, lmqm_day());
  ds_wr8(LM_PILOT_RANK, 0);
  ds_wr8(LM_FD_SERVICE, static_cast<uint8_t>(LMC_SERVICE_A));
  ds_wr16(LM_FD_AIRCRAFT, static_cast<uint16_t>(LMQM_FIGHTER));
  ds_wr16(LM_FD_SEED, seed);
  // Today, which the screens' title bars compare with the mission's day.
  ds_wr8(static_cast<uint16_t>(LM_TODAY + DS_DAY), 1);
}

}  // namespace kit

namespace kit {

void fltdeck_patrol_career(LmGame& g, MiniCampaign& mc, uint16_t seed) {
  mc.campaigns[0][0].squads = {static_cast<uint16_t>(LMQM_SQ_A_FIGHTERS)};
  fltdeck_patrol_pilot(g, mc, seed);
  const uint16_t day = lmqm_day();
  std::vector<SquadEntry> squads = lmqm_squads();
  SquadEntry& ours = squads[static_cast<size_t>(LMQM_SQ_A_FIGHTERS)];
  const SquadMission first = ours.schedule.at(0);
  ours.schedule = {{day, FLTDECK_CAREER_MISSIONS, first.param, first.key},
                   {static_cast<uint16_t>(day + FLTDECK_CAREER_PERIOD), FLTDECK_CAREER_MISSIONS, first.param, first.key}};
  g.dir().write(lmc_loose_path(lmc_file_name(LMQ_SQUAD, 0)), squad_module_file(squads));
  if (ds_rd8(LM_SQ_OPEN) != 0) {
    squad_close();
    squad_open();
  }
  // The pilot's schedule at the period's start, this mission taken.
  constexpr uint16_t sched = LM_PILOT_NEXT_DAY;
  ds_wr16(static_cast<uint16_t>(sched + SCH_CURRENT), day);
  ds_wr16(static_cast<uint16_t>(sched + SCH_KEY), static_cast<uint16_t>(first.key));
  ds_wr16(static_cast<uint16_t>(sched + SCH_NEXT), day);
  ds_wr16(static_cast<uint16_t>(sched + SCH_INTERVAL), FLTDECK_CAREER_PERIOD / FLTDECK_CAREER_MISSIONS);
  ds_wr8(static_cast<uint16_t>(sched + SCH_LEFT), static_cast<uint8_t>(FLTDECK_CAREER_MISSIONS - 1));
}

}  // namespace kit
