/*
 * Builds the small world the mission generator runs on, in two stages around the install of the
 * mini campaign. Before it, add_quick_missions lets the station, aircraft, ace and squadron kits
 * add their files and then overwrites some of them with tables that refer to one another by list
 * position. After it, lmqm_prepare plants tables, ranks, weights and file names, makes module 0
 * active and opens the tables. The positions of aircraft, squadrons and aces must match the LMQM_
 * constants, since wings, postings and quick missions use those numbers.
 */
#include "kit/kit_lm_quick_missions.h"

#include <algorithm>
#include <chrono>

#include "campaign/aces.h"
#include "campaign/aircraft.h"
#include "campaign/flight_types.h"
#include "campaign/generator_tables.h"
#include "campaign/mission_info.h"
#include "campaign/mission_model.h"
#include "campaign/ranks.h"
#include "campaign/record_table.h"
#include "campaign/squadrons.h"
#include "campaign/stations.h"
#include "campaign/world_gen.h"
#include "core/mem.h"
#include "kit/kit_bytes.h"
#include "kit/kit_lm_aces.h"
#include "kit/kit_lm_aircraft.h"
#include "kit/kit_lm_squads.h"
#include "kit/kit_lm_stations.h"

namespace kit {

namespace {

constexpr LmcDate LMQM_FIRST = {0, 1, 42};

// Overwrites the first entry with this name or appends a new one, so that a file an earlier kit
// added is not listed twice.
void lmqm_replace(MiniCampaign& mc, const std::string& name, const std::string& bytes) {
  auto it = std::find_if(mc.more_files.begin(), mc.more_files.end(), [&](const auto& f) { return f.first == name; });
  if (it == mc.more_files.end())
    mc.more_files.emplace_back(name, bytes);
  else
    it->second = bytes;
}

std::vector<AircraftEntry> lmqm_aircraft() {
  const auto both = static_cast<uint16_t>(lma_service_bit(LMC_SERVICE_A) | lma_service_bit(LMC_SERVICE_B));
  return {{"Fighter", "Fighters", both, 0, 0, LMQM_FIRST, 0, 0, 0, 300, 450, 2500},
          {"Bomber", "Bombers", both, 1, 1, LMQM_FIRST, 0, 0, 0, 300, 450, 2500},
          {"Fighter2", "Fighter2s", both, 0, 2, LMQM_FIRST, 0, 0, 0, 300, 450, 2500}};
}

std::vector<FlightTypeEntry> lmqm_flight_types() {
  std::vector<FlightTypeEntry> f(4);
  for (uint8_t c = 0; c < 4; ++c) {
    auto& a = f[static_cast<size_t>(LMC_SERVICE_A)];
    a.planes.push_back({LMQM_FIRST, c, c == 0 ? LMQM_PLANES_A_FIGHTERS : LMQM_PLANES_A_ATTACK});
    a.formations.push_back({LMQM_FIRST, static_cast<uint8_t>(LMQM_FORMATION_A + c), c});
    auto& b = f[static_cast<size_t>(LMC_SERVICE_B)];
    b.planes.push_back({LMQM_FIRST, c, LMQM_PLANES_B});
    b.formations.push_back({LMQM_FIRST, static_cast<uint8_t>(LMQM_FORMATION_B + c), c});
  }
  return f;
}

SquadEntry lmqm_squad(const std::string& name, int8_t service, uint16_t aircraft, uint16_t station) {
  SquadEntry s;
  s.name = name;
  s.name2 = name;
  s.service = static_cast<uint8_t>(service);
  s.quality = 1;
  s.status = {{0, 0}};
  s.aircraft = {{0, aircraft}};
  s.station = {{0, station}};
  s.schedule = {{0, 2, 1, -1}};
  return s;
}

std::vector<AceEntry> lmqm_aces() {
  auto posted = [](int16_t squadron) {
    return std::vector<AcePosting>{{LMQM_FIRST, 0, static_cast<uint16_t>(squadron)}};
  };
  // The third value is the list position of the ace that this one continues, or -1. ACE ONE names
  // position 0, so ACE ZERO must stay first.
  return {{"ACE ZERO", "ZERO", -1, 5, LMC_SERVICE_A, 0, LMQM_FIRST, posted(LMQM_SQ_A_FIGHTERS), "b0", "d0"},
          {"ACE ONE", "ONE", LMQM_ACE_CONTINUED, 6, LMC_SERVICE_A, 0, LMQM_FIRST, posted(LMQM_SQ_A_FIGHTERS), "b1",
           "d1"},
          {"ACE TWO", "TWO", -1, 7, LMC_SERVICE_A, 0, LMQM_FIRST, posted(LMQM_SQ_A_BOMBERS), "b2", "d2"},
          {"ACE THREE", "THREE", -1, 8, LMC_SERVICE_B, 0, LMQM_FIRST, posted(LMQM_SQ_B_FIGHTERS), "b3", "d3"}};
}

// Group starts {0, 3, 5, 7, 9}: group 0 ids at element bytes 2-4 with
// weights 5-7, groups 1-3 two ids and two weights each.
WorldGenElem lmqm_wing(int8_t key, uint8_t fighter) {
  WorldGenElem e;
  e.date = LMQM_FIRST;
  // The first byte here is element byte 2. Group 0 takes six bytes and groups 1 to 3 take four
  // each, 18 in total, and the weight of each group rests wholly on its first id.
  e.groups = {fighter, fighter, fighter, 100, 0, 0, 1, 1, 100, 0, 1, 1, 100, 0, 1, 1, 100, 0};
  e.quality = 1;
  e.key = static_cast<uint8_t>(key);
  return e;
}

}  // namespace

std::string quick_mission_file(const std::vector<std::vector<QuickRec>>& blocks,
                               const std::vector<int32_t>& count_overrides) {
  std::string out;
  for (size_t i = 0; i < blocks.size(); ++i) {
    // An override of 0 or more wins over the block's length; a missing or negative one gives way
    // to it. With override 9, a block of two records is written as count 9 followed by two
    // records.
    const int32_t over = i < count_overrides.size() ? count_overrides[i] : -1;
    push16(out, static_cast<uint16_t>(over >= 0 ? over : static_cast<int32_t>(blocks[i].size())));
    for (const QuickRec& r : blocks[i]) {
      push16(out, static_cast<uint16_t>(r.type));
      push16(out, static_cast<uint16_t>(r.squadron));
      push16(out, r.day);
    }
  }
  return out;
}

// Counted as the planted calendar counts (day 0 is 1 January 1901), but
// without it: the files are written before the calendar is planted.
uint16_t lmqm_day() {
  using namespace std::chrono;
  // 41 years of 365 days, 10 leap days and the 181 days from January to June give 15156, which
  // fits in 16 bits.
  return static_cast<uint16_t>((sys_days{year{1942} / July / 1} - sys_days{year{1901} / January / 1}).count());
}

LmGenTables lmqm_gen_tables() {
  LmGenTables t;
  for (size_t r = 0; r < 10; ++r) t.time[r * 9 + 2] = 99;
  t.weather.fill(25);
  t.skill.fill(25);
  t.quota.fill(5);
  return t;
}

std::vector<std::vector<QuickRec>> lmqm_quick_blocks(int module) {
  std::vector<std::vector<QuickRec>> b(4);
  const uint16_t d = lmqm_day();
  if (module == 0) {
    // The five days run from 15156 to 15160. The type-1 record that follows goes back to the first
    // day, so the block is not in day order.
    for (uint16_t i = 0; i < 5; ++i) b[LMC_SERVICE_A].push_back({2, LMQM_SQ_A_FIGHTERS, static_cast<uint16_t>(d + i)});
    b[LMC_SERVICE_A].push_back({1, LMQM_SQ_A_FIGHTERS, d});
  } else {
    for (int i = 0; i < 4; ++i) b[LMC_SERVICE_B].push_back({2, LMQM_SQ_B_FIGHTERS, static_cast<uint16_t>(d + 10)});
  }
  return b;
}

void add_quick_missions(MiniCampaign& mc) {
  // Replacement works on the files already listed, so the base kits have to run before the lines
  // below.
  add_stations(mc);
  add_aircraft(mc);
  add_aces(mc);
  add_squadrons(mc);
  lmqm_replace(mc, lmc_file_name(LMA_AIR, 0), aircraft_module_file(lmqm_aircraft()));
  lmqm_replace(mc, lmc_file_name(LMA_FLIGHT, 0), flight_file(lmqm_flight_types()));
  lmqm_replace(mc, lmc_file_name(LMA_FLIGHT, 2), flight_file(lmqm_flight_types()));
  auto ord = lms_ordnance();
  // Resized first so that entry 2 exists, then filled from entry 0, which gives three entries to
  // match the three aircraft.
  ord.resize(3);
  ord[2] = ord[0];
  lmqm_replace(mc, lmc_file_name(LMS_ORD, 0), ord_module_file(ord));
  lmqm_replace(mc, lmc_file_name(LMQ_SQUAD, 0), squad_module_file(lmqm_squads()));
  lmqm_replace(mc, lmc_file_name(LMA_ACE, 0), ace_module_file(lmqm_aces()));
  lmqm_replace(mc, lmc_file_name(LMA_ACETXT, 0), acetxt_module_file(lmqm_aces()));
  WorldGenEntry w;
  w.area = LMC_AREA;
  w.elems = {lmqm_wing(LMC_SERVICE_A, LMQM_FIGHTER), lmqm_wing(LMC_SERVICE_B, LMQM_FIGHTER2)};
  mc.wldfgen[0] = {w};
  for (int k : {0, 2})
    mc.more_files.emplace_back(lmc_file_name(LMQM_QUICK, k), quick_mission_file(lmqm_quick_blocks(k)));
}

std::vector<SquadEntry> lmqm_squads() {
  // The position is the squadron id, so the order follows the LMQM_SQ_ constants. B Fighters flies
  // the same aircraft as A Fighters, but from station 1.
  return {lmqm_squad("A Fighters", LMC_SERVICE_A, LMQM_FIGHTER, 0), lmqm_squad("A Bombers", LMC_SERVICE_A, LMQM_BOMBER, 0),
          lmqm_squad("B Fighters", LMC_SERVICE_B, LMQM_FIGHTER, 1)};
}

void lmqm_write_quick_file(const LmGame& g, int module, const std::string& bytes) {
  g.dir().write(lmc_loose_path(lmc_file_name(LMQM_QUICK, module)), bytes);
}

// Starts from a fresh copy of the kit's flight types, so a second call does not add the formation
// twice. Class 0 then lists formation 10 before 17, and the close and open make the table take up
// the rewritten files.
void lmqm_second_fighter_formation(const LmGame& g) {
  std::vector<FlightTypeEntry> f = lmqm_flight_types();
  f[static_cast<size_t>(LMC_SERVICE_A)].formations.push_back({LMQM_FIRST, LMQM_FORMATION_A2, 0});
  for (int k : {0, 2}) g.dir().write(lmc_loose_path(lmc_file_name(LMA_FLIGHT, k)), flight_file(f));
  flight_close();
  flight_open();
}

void lmqm_prepare(const LmGame& g, const LmGenTables& t) {
  plant_lm_string_modes(g);
  lm_plant_data_file(g, LM_GT_BASE, LM_GT_EXT, "KGEN", LMC_EXT, lm_gen_tables_file(t));
  tables_load();
  lm_plant_data_file(g, LM_RANK_BASE, LM_RANK_EXT, "KRNK", LMC_EXT,
                     lm_rank_file({{"Low", static_cast<uint8_t>(LMC_SERVICE_A), 0, 0},
                                   {"Mid", static_cast<uint8_t>(LMC_SERVICE_A), 10, 1},
                                   {"High", static_cast<uint8_t>(LMC_SERVICE_A), 20, 3}}));
  std::string w;
  for (int v : {50, 50}) push16(w, static_cast<uint16_t>(v));
  g.put(LM_ROLE_WEIGHTS, w);
  w.clear();
  for (int v : {100, 0, 0}) push16(w, static_cast<uint16_t>(v));
  g.put(LM_ESCORT_WEIGHTS, w);
  // The NUL is added by hand because the length of a std::string does not count its terminator.
  g.put(LM_QUICK_BASE, std::string(LMQM_QUICK) + '\0');
  g.put(LM_QUICK_EXT, std::string(LMC_EXT) + '\0');
  g.put(LM_READY_BASE, std::string(LMQM_READY) + '\0');
  g.put(LM_READY_EXT, std::string(LMC_EXT) + '\0');
  // Chosen before the tables are opened, so that they open with module 0 active.
  module_set_active(0);
  air_open();
  flight_open();
  squad_open();
  ace_open();
  station_open();
  ord_open();
  missinf_open();
  wldfgen_open();
}

}  // namespace kit
