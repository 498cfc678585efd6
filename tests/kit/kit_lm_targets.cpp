// Kit for the placement of ground targets and convoys: names, the mini
// campaign's targets and convoy positions, and its ship areas.
#include "kit/kit_lm_targets.h"

#include <algorithm>
#include <utility>

#include "campaign/aircraft.h"
#include "campaign/placement.h"
#include "campaign/record_table.h"
#include "campaign/stations.h"
#include "campaign/world_positions.h"
#include "core/mem.h"
#include "kit/kit_bytes.h"
#include "kit/kit_lm_aircraft.h"
#include "kit/kit_lm_bases.h"
#include "kit/kit_lm_stations.h"

namespace kit {

namespace {

// Writes the characters and a closing NUL, so an empty string still ends whatever name stood there
// before.
void lmt_put_str(uint16_t off, const std::string& s) {
  for (size_t i = 0; i < s.size(); ++i) ds_wr8(static_cast<uint16_t>(off + i), static_cast<uint8_t>(s[i]));
  ds_wr8(static_cast<uint16_t>(off + s.size()), 0);
}

// Swaps the bytes of the first file with this name, or appends the file if there is none. A kit
// added earlier can thus have its file overridden without the name appearing twice.
void lmt_replace(MiniCampaign& mc, const std::string& name, const std::string& bytes) {
  auto it = std::find_if(mc.more_files.begin(), mc.more_files.end(), [&](const auto& f) { return f.first == name; });
  if (it == mc.more_files.end())
    mc.more_files.emplace_back(name, bytes);
  else
    it->second = bytes;
}

// Position, kind and side each have a single entry from day 0, so the target never moves or
// changes hands.
WpObject lmt_target(uint16_t id, int32_t x, int32_t y, int16_t kind, int16_t side) {
  WpObject o;
  o.id = id;
  o.positions = {{0, {{x, y, 0}}}};
  o.kinds = {{0, kind}};
  o.sides = {{0, side}};
  return o;
}

// A route from (x - dx, y) on day 0 to (x + dx, y) on LMT_ROUTE_END_DAY:
// its mid position before that day is (x, y).
WpObject lmt_route(uint16_t id, int32_t x, int32_t y, int16_t cls, int16_t side) {
  // The first convoy, with x = 1,100,000, runs from 1,000,000 to 1,200,000, and the midpoint falls
  // back on x.
  constexpr int32_t dx = 100000;
  WpObject o;
  o.id = id;
  o.positions = {{0, {{x - dx, y, 0}}}, {LMT_ROUTE_END_DAY, {{x + dx, y, 0}}}};
  o.kinds = {{0, cls}};
  o.sides = {{0, side}};
  return o;
}

}  // namespace

void plant_lm_target_file_names() {
  plant_lm_base_file_names();
  lmt_put_str(LM_PB_GROUND_TARGETS, LMT_GROUND);
  lmt_put_str(LM_PB_CONVOYS, LMT_CONVOYS);
  // Clears a flag for each convoy class, so that no class counts as tried because of an earlier
  // search.
  for (uint16_t i = 0; i < PB_CONVOY_CLASSES; ++i) ds_wr8(static_cast<uint16_t>(LM_PB_CONVOY_TRIED + i), 0);
}

// The shift moves all targets by the same amount along x, so their distances from each other stay
// the same while those from the unshifted bases grow. With LMT_BEYOND_X the depot lies at
// 61,000,000.
WpFile lmt_ground_targets(int32_t shift_x) {
  const int32_t s = shift_x;
  WpFile f;
  f.objects = {lmt_target(LMT_B_DEPOT, s + 1000000, 0, 1, 0),
               lmt_target(LMT_B_PLANT, s + 2000000, 1000000, 4, 0),
               lmt_target(LMT_B_BRIDGE, s + 4000000, 0, 7, 0),
               lmt_target(LMT_B_HARBOUR, s + 1500000, 0, 9, 0),
               lmt_target(LMT_B_NONE, s + 500000, 0, 12, 0),
               lmt_target(LMT_B_AT_FIELD, s + 0, 0, 0, 0),
               lmt_target(LMT_A_AT_PLACE, s + 1000, 2000, 1, 1),
               lmt_target(LMT_A_PLANT, s + 3000000, 2000, 5, 1),
               lmt_target(LMT_A_BRIDGE, s + 5000000, 0, 7, 1),
               lmt_target(LMT_A_HARBOUR, s + 2000000, 500000, 10, 1)};
  // Only two targets get a name; the rest have none in the file.
  f.names = {{LMT_B_DEPOT, "Depot"}, {LMT_B_BRIDGE, "Bridge"}};
  return f;
}

WpFile lmt_convoy_positions(int32_t shift_x) {
  const int32_t s = shift_x;
  WpFile f;
  f.objects = {lmt_route(LMT_A_CONVOY0, s + 1100000, 1000000, 0, 1),
               lmt_route(LMT_A_CONVOY1, s + 2000000, -1000000, 1, 1),
               lmt_route(LMT_A_CONVOY2, s + 3000000, 0, 2, 1),
               lmt_route(LMT_B_CONVOY0, s - 1000000, 0, 0, 0),
               lmt_route(LMT_B_CONVOY1, s + 500000, 2500000, 1, 0),
               lmt_route(LMT_B_CONVOY2, s + 4000000, 1000000, 2, 0)};
  return f;
}

std::vector<ShipAreaEntry> lmt_ship_areas() {
  std::vector<ShipAreaEntry> ss = lmsh_ship_areas();
  ShipAreaEntry b;
  b.area = LMC_AREA;
  b.service = static_cast<uint8_t>(LMC_SERVICE_B);
  const LmcDate from = {4, 1, 42};
  // Class 0 can fall in any of the three categories, at 50, 30 and 20 in 100. Classes 1 and 2 put
  // their whole weight on one category, so their result does not hang on the random draw.
  b.class_weights[0] = {{from, {50, 30, 20}}};
  b.class_weights[1] = {{from, {0, 100, 0}}};
  b.class_weights[2] = {{from, {0, 0, 100}}};
  b.convoys[0] = {{from, {0, 1, 2}, 1}};
  b.convoys[1] = {{from, {1, 1, 2}, 1}};
  b.convoys[2] = {{from, {2, 2, 0}, 1}};
  ss.push_back(b);
  return ss;
}

// Files are replaced by name, so the ship areas with service B's entry take the place of any that
// another kit added under that name. A second call leaves one copy of each file but queues the
// names again.
void add_targets(MiniCampaign& mc, bool beyond_reach) {
  const int32_t shift = beyond_reach ? LMT_BEYOND_X : 0;
  lmt_replace(mc, lmw_file_name(LMT_GROUND, LMC_AREA), as_string(worldpos_file(lmt_ground_targets(shift))));
  lmt_replace(mc, lmw_file_name(LMT_CONVOYS, LMC_AREA), as_string(worldpos_file(lmt_convoy_positions(shift))));
  lmt_replace(mc, lmc_file_name(LMSH_CONVOY, 0), convoy_module_file(lmsh_convoys()));
  lmt_replace(mc, lmc_file_name(LMSH_SHIP, 0), ship_area_module_file(lmt_ship_areas()));
  const auto fs = lmsh_formations();
  // A module without formations gets no file at all, rather than an empty one.
  for (int k = 0; k < 9; ++k)
    if (!fs[static_cast<size_t>(k)].empty())
      lmt_replace(mc, lmc_file_name(LMSH_FORM, k), formation_module_file(fs[static_cast<size_t>(k)]));
  // There is no game to write to here, so planting the names is left to a callback kept in the
  // campaign.
  mc.more_facts.emplace_back([] {
    plant_lm_worldpos_facts();
    plant_lm_ship_file_names();
    plant_lm_target_file_names();
  });
}

// All kits must be added before the install. add_targets comes last so that its files win over any
// of the same name from the two kits before it. The module is made active before the tables are
// opened.
void lmt_open_world(LmGame& g, MiniCampaign& mc) {
  add_stations(mc);
  add_aircraft(mc);
  add_targets(mc);
  mc.install(g);
  module_set_active(0);
  station_open();
  air_open();
  ord_open();
}

// The tables close in the reverse of their opening order. wd_close goes first, for the
// world-position file that a lookup may have left open.
void lmt_close_world() {
  wd_close();
  ord_close();
  air_close();
  station_close();
}

}  // namespace kit
