// Kit for the kamikaze raid: its aircraft file and names.
#include "kit/kit_lm_kamikaze.h"

#include "campaign/escorts.h"
#include "campaign/generator_tables.h"
#include "campaign/mission_model.h"
#include "campaign/ranks.h"
#include "core/mem.h"
#include "core/prog.h"
#include "kit/kit_lm_bases.h"
#include "kit/kit_lm_quick_missions.h"
#include "kit/kit_lm_scan_run.h"
#include "kit/kit_lm_strings.h"
#include "kit/kit_lm_sw_model.h"
#include "kit/kit_lm_targets.h"
#include "kit/kit_maths.h"
#include "kit/kit_mz.h"

namespace kit {

namespace {

void lmk_put_str(uint16_t off, const std::string& s) {
  for (size_t i = 0; i < s.size(); ++i) ds_wr8(static_cast<uint16_t>(off + i), static_cast<uint8_t>(s[i]));
  ds_wr8(static_cast<uint16_t>(off + s.size()), 0);
}

}  // namespace

// Besides the two name parts, the mode string for opening the file is planted.
void plant_lm_kamikaze_names() {
  lmk_put_str(LM_KAMI_BASE, LMK_KAMIKAZE);
  lmk_put_str(LM_KAMI_EXT, LMC_EXT);
  lmk_put_str(LM_KAMI_MODE, "rb");
}

std::string lmk_kamikaze_name() { return std::string(LMK_KAMIKAZE) + "." + LMC_EXT; }

// Bare words without a count or header: ten types make 20 bytes.
Bytes kamikaze_file(const std::vector<int16_t>& types) {
  Bytes b;
  for (const int16_t t : types) push16(b, static_cast<uint16_t>(t));
  return b;
}

// An empty list leaves the file out but still has the names planted, which gives a world where the
// file is missing.
void add_kamikaze(MiniCampaign& mc, const std::vector<int16_t>& types) {
  if (!types.empty()) mc.more_files.emplace_back(lmk_kamikaze_name(), as_string(kamikaze_file(types)));
  mc.more_facts.emplace_back([] { plant_lm_kamikaze_names(); });
}

// Even places hold the bomber and odd ones the fighter, five of each, so neighbouring places
// always differ.
std::vector<int16_t> lmk_kamikaze_types() {
  std::vector<int16_t> t;
  for (int i = 0; i < 10; ++i) t.push_back(i % 2 == 0 ? LMQM_BOMBER : LMQM_FIGHTER2);
  return t;
}

// Must run before the install, since the module files are built from mc at that point. The land
// roles changed below sit in module 0's first area entry, which the MiniCampaign constructor
// supplies; elements with service A's key stay as they are.
void lmk_add_world(MiniCampaign& mc, const std::vector<int16_t>& types, bool beyond_reach) {
  add_quick_missions(mc);
  add_bases(mc);
  add_targets(mc, beyond_reach);
  add_kamikaze(mc, types);
  // Service B's attack flights over land are of class 1: the quick
  // mission's redraw of class 0 would not end on the plain world's roles.
  for (WeightsElem& e : mc.missinf[0][0].land_roles)
    if (e.key == static_cast<uint8_t>(LMC_SERVICE_B)) e.weights = LMK_LAND_ROLES_B;
}

void lmk_install_quick_records(const LmGame& g, int16_t type, uint16_t day) {
  // Day 0 stands for the quick missions' own day.
  if (day == 0) day = lmqm_day();
  // Blocks are indexed by service, so four are needed to reach service B, number 3; those of
  // services 1 and 2 stay empty.
  std::vector<std::vector<QuickRec>> blocks(4);
  blocks[static_cast<size_t>(LMC_SERVICE_A)].assign(4, {type, LMQM_SQ_A_FIGHTERS, day});
  blocks[static_cast<size_t>(LMC_SERVICE_B)].assign(4, {type, LMQM_SQ_B_FIGHTERS, day});
  lmqm_write_quick_file(g, 0, quick_mission_file(blocks));
  // Module 2 gets a valid file with four empty blocks, so the records planted here are in module 0
  // alone.
  lmqm_write_quick_file(g, 2, quick_mission_file(std::vector<std::vector<QuickRec>>(4)));
}

// The mini campaign is installed first and the quick-mission files are written last, so the
// records of the wanted type are the ones left in the folder.
void lmk_install_world(LmGame& g, const MiniCampaign& mc, int16_t type) {
  mc.install(g);
  lmqm_prepare(g);
  lmk_install_quick_records(g, type);
  plant_maths_tables(PROG_LM);
  // Four dwords, each 1000 above the one before, so that each class has an altitude of its own.
  for (uint16_t c = 0; c < 4; ++c)
    ds_wr32(static_cast<uint16_t>(LM_CLASS_ALTITUDES + 4 * c), static_cast<uint32_t>(LMK_CLASS_ALT + 1000 * c));
  for (uint16_t i = 0; i < 2; ++i)
    ds_wr16(static_cast<uint16_t>(LM_ESCT_ENEMY_WEIGHTS + 2 * i), LMK_ESCORT_ENEMY_WEIGHTS[i]);
}

void lmk_plant_raid_escorts(const std::array<uint16_t, 3>& weights) {
  for (uint16_t i = 0; i < 3; ++i) ds_wr16(static_cast<uint16_t>(LM_ESCORT_WEIGHTS + 2 * i), weights[i]);
}

// Adds what writing the mission takes: a rank file with one entry per service, the script writer's
// facts and the flight-plan templates.
void lmk_plant_writer(LmGame& g) {
  lm_plant_data_file(g, LM_RANK_BASE, LM_RANK_EXT, "RANKS", "DAT",
                     lm_rank_file({{"A0", static_cast<uint8_t>(LMC_SERVICE_A), 0, 0},
                                   {"B0", static_cast<uint8_t>(LMC_SERVICE_B), 0, 0}}));
  plant_script_writer(g);
  // The escort's player flies five waypoints: a template per line.
  auto templates = sw_templates();
  // Replaces group 17 with five texts, one per waypoint. This has to happen before lm_string_table
  // turns the groups into the file's bytes.
  templates[11 + 6] = {"Take off", "Form up", "Meet the bombers", "Cover", "Home"};
  lm_plant_data_file(g, SW_PLAN_BASE_AT, SW_PLAN_EXT_AT, "FPLAN", "DAT", lm_string_table(templates));
}

}  // namespace kit
