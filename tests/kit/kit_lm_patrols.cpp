/*
 * Adjusts the quick-mission world for tests of the fighter generators by rewriting its data files
 * in the game folder. One function works earlier, on the mini campaign before it is installed; the
 * rest need an installed game. Each rewrite replaces a whole file, so a later call for the same
 * file discards the earlier one's choice.
 */
#include "kit/kit_lm_patrols.h"

#include <string>

#include "kit/kit_lm_aircraft.h"
#include "kit/kit_lm_bases.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_quick_missions.h"
#include "kit/kit_lm_strings.h"
#include "kit/kit_lm_sw_model.h"
#include "campaign/aircraft.h"

namespace kit {

void add_patrol_raids(MiniCampaign& mc) {
  // Only service B's entries change; at(0) throws if module 0 has no area entry.
  for (WeightsElem& e : mc.missinf[0].at(0).land_roles)
    if (e.key == static_cast<uint8_t>(LMC_SERVICE_B)) e.weights = {0, LMPT_RAID_CLASS1_WEIGHT, 0, LMPT_RAID_CLASS3_WEIGHT};
}

void lmpt_offer_type(const LmGame& g, int16_t type) {
  const uint16_t day = lmqm_day();
  std::vector<std::vector<QuickRec>> blocks(4);
  blocks[static_cast<size_t>(LMC_SERVICE_A)].assign(4, {type, LMQM_SQ_A_FIGHTERS, day});
  blocks[static_cast<size_t>(LMC_SERVICE_B)].assign(4, {type, LMQM_SQ_B_FIGHTERS, day});
  lmqm_write_quick_file(g, 0, quick_mission_file(blocks));
  // Four empty blocks still make a complete file for module 2, just one without records.
  lmqm_write_quick_file(g, 2, quick_mission_file(std::vector<std::vector<QuickRec>>(4)));
}

void lmpt_set_aircraft(const LmGame& g, int32_t range, int32_t range_ext, int32_t cruise_alt,
                       int32_t fighter2_cruise_alt) {
  const auto both = static_cast<uint16_t>(lma_service_bit(LMC_SERVICE_A) | lma_service_bit(LMC_SERVICE_B));
  const LmcDate first = {0, 1, 42};
  // Integer division drops the remainder: a cruise altitude of 11001 is stored as 2750, which
  // stands for 11000.
  const int32_t quarter = cruise_alt / 4;
  const std::vector<AircraftEntry> types = {
      {"Fighter", "Fighters", both, 0, 0, first, 0, 0, 0, range, range_ext, quarter},
      {"Bomber", "Bombers", both, 1, 1, first, 0, 0, 0, range, range_ext, quarter},
      {"Fighter2", "Fighter2s", both, 0, 2, first, 0, 0, 0, range, range_ext,
       fighter2_cruise_alt < 0 ? quarter : fighter2_cruise_alt / 4}};
  g.dir().write(lmc_loose_path(lmc_file_name(LMA_AIR, 0)), aircraft_module_file(types));
  // The table was opened on the previous file, so it is closed and opened again to take in the new
  // types.
  air_close();
  air_open();
}

void lmpt_move_station_base(const LmGame& g, int32_t x, int32_t y, int32_t alt) {
  // Starts from the kit's own bases each time, so moves do not add up. Every point of every
  // position of object 0 moves, which makes the base the same place whatever the date.
  WpFile f = lmw_land();
  for (WpPos& p : f.objects[0].positions)
    for (WpPoint& pt : p.points) pt = {x, y, alt};
  write_lm_file(g, lmw_file_name(LMB_SQUAD_LAND, LMC_AREA), worldpos_file(f));
}

void lmpt_plant_plan_templates(const LmGame& g) {
  auto groups = sw_templates();
  // Types 2 to 4 use groups 13 to 15. Indexing does not grow the table, so sw_templates must
  // already hold them.
  for (int type = 2; type <= 4; ++type)
    groups[static_cast<size_t>(11 + type)] = {"Take off %d", "Fly on %d", "Land %d"};
  lm_plant_data_file(g, SW_PLAN_BASE_AT, SW_PLAN_EXT_AT, "FPLAN", "DAT", lm_string_table(groups));
}

namespace {

void lmpt_write_search(const LmGame& g, const char* base, const std::vector<WpObject>& objects) {
  WpFile f;
  f.objects = objects;
  write_lm_file(g, lmw_file_name(base, LMC_AREA), worldpos_file(f));
}

}  // namespace

void lmpt_search_land(const LmGame& g, const std::vector<WpObject>& objects) {
  lmpt_write_search(g, LMB_SEARCH_LAND, objects);
}

void lmpt_search_carriers(const LmGame& g, const std::vector<WpObject>& objects) {
  lmpt_write_search(g, LMB_SEARCH_CARRIER, objects);
}

}  // namespace kit
