// Placement of convoys (pick_convoy): the area's ship-table entry for the
// wanted ship kind draws a ship class, the sea positions of that class (or
// of the next class tried) within reach are collected, the entry's convoy
// choices of the owner side give three convoys of which one is drawn by
// weight, and a new ship group carries it at a drawn position.
#include <cstdint>
#include <vector>

#include "campaign/convoys.h"
#include "campaign/mission_model.h"
#include "campaign/placement.h"
#include "campaign/placement_internal.h"
#include "campaign/record_table.h"
#include "campaign/service_side.h"
#include "campaign/shell_rng.h"
#include "campaign/shell_util.h"
#include "campaign/ship_areas.h"
#include "campaign/stations.h"
#include "campaign/world_positions.h"
#include "core/host/host.h"
#include "core/mem.h"

namespace {

// The convoy record as the placement copies it.
constexpr uint16_t CP_CONVOY_COPY_BYTES = 14;
static_assert(CONVOY_REC_BYTES <= CP_CONVOY_COPY_BYTES);

// The first ship-table entry of the area for the ship kind, or -1.
int16_t ship_entry(uint8_t area, int16_t kind) {
  const int16_t n = ship_count();
  for (int16_t i = 0; i < n; ++i) {
    if (table_rec(ds_rd16(LM_SHIP_HANDLE), i) == 0) continue;  // between two modules' id blocks
    if (ship_area(i) == area && ship_kind(i) == static_cast<uint8_t>(kind)) return i;
  }
  return -1;
}

// The ids of the sea positions of ship class cls on the owner side whose
// mid position on the day lies within reach of from.
std::vector<int16_t> collect(int16_t cls, uint8_t owner, uint16_t day, uint16_t from, int32_t reach, uint16_t pos) {
  std::vector<int16_t> ids;
  const int16_t n = wd_count();
  for (int16_t i = 0; i < n; ++i) {
    if (wd_kind(i, day, 0, 0) != cls || !wd_side_matches(i, day, owner, 0)) continue;
    wd_position_mid(i, day, pos, 0);
    if (pl_x(pos) == -1 || pl_y(pos) == -1 || pl_dist(pos, from) >= reach) continue;
    ids.push_back(wd_record_id(i));
  }
  return ids;
}

// The class to try after an empty one, or -1 to give up: after class 0
// the order is 0, 2, 1; after 1 it is 1, 2, 0; after 2 it is 2, 1, 0.
int16_t next_class(const uint8_t (&tried)[PB_CONVOY_CLASSES]) {
  if (tried[0] == 0) {
    if (tried[2] == 0) return 2;
    if (tried[1] == 0) return 1;
    return 0;
  }
  if (tried[1] != 0) return tried[2] == 0 ? int16_t{2} : int16_t{-1};
  return tried[2] != 0 ? int16_t{1} : int16_t{2};
}

}  // namespace

uint16_t pick_convoy(int16_t side, int16_t ship_kind_wanted, int8_t service, int16_t class_param, uint16_t from,
                     uint16_t out) {
  pl_clear_pos(out);
  uint8_t tried[PB_CONVOY_CLASSES];
  for (uint16_t i = 0; i < PB_CONVOY_CLASSES; ++i) tried[i] = ds_rd8(static_cast<uint16_t>(LM_PB_CONVOY_TRIED + i));
  const auto g = static_cast<int16_t>(ds_rd16(LM_SHIP_GROUP_COUNT));
  const uint16_t flight = pl_last_flight("pick_convoy", side);
  const auto aircraft = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(flight + FS_TYPE)));
  const PlReach reach = pl_reach(aircraft, PB_RADIUS_PERCENT);
  const uint8_t owner = service_side(service);
  const uint16_t day = ds_rd16(mm_header(MH_DAY));
  const uint8_t area = ds_rd8(mm_header(MH_AREA));

  // The placement is the only user of the ship-area and convoy tables:
  // both load once, here.
  ship_open();
  convoy_open();
  // No entry for the area and kind stops in ship_pick_class (no record).
  const int16_t entry = ship_entry(area, ship_kind_wanted);
  int16_t cls = ship_pick_class(entry, static_cast<int8_t>(class_param), day);

  pl_load_area_file("pick_convoy", LM_PB_CONVOYS, static_cast<int16_t>(area));
  StackMark mark;
  const uint16_t pos = stk_alloc(MWP_BYTES);
  std::vector<int16_t> ids;
  for (;;) {
    // A class outside 0-2 (a flight without class) has no flag to mark.
    if (cls >= 0 && cls < PB_CONVOY_CLASSES) tried[cls] = 1;
    ids = collect(cls, owner, day, from, reach.wide, pos);
    if (!ids.empty()) break;
    cls = next_class(tried);
    if (cls < 0) return out;
  }

  // ship_convoys leaves its destination as it was when the owner side has
  // no convoy in any category: nothing is found then, rather than a draw
  // among ids that were never set.
  const uint16_t choice = stk_alloc(PB_CONVOY_CLASSES);
  if (ship_convoys(entry, static_cast<int8_t>(cls), owner, day, choice) == -1) return out;
  const uint16_t weights = stk_alloc(2 * PB_CONVOY_CLASSES);
  for (uint16_t i = 0; i < PB_CONVOY_CLASSES; ++i)
    ds_wr16(static_cast<uint16_t>(weights + 2 * i), convoy_weight(ds_rd8(static_cast<uint16_t>(choice + i))));
  const int16_t k = rng_pick_weighted(weights, PB_CONVOY_CLASSES);
  const uint8_t convoy = ds_rd8(static_cast<uint16_t>(choice + k));
  const uint16_t rec = stk_alloc(CP_CONVOY_COPY_BYTES);
  convoy_get(make_far(cur_dgroup, rec), convoy);
  const auto ships = static_cast<int8_t>(ds_rd8(static_cast<uint16_t>(rec + CV_SHIPS)));
  if (ships < 0 || ships > MM_SHIPS_MAX)
    host_fatal("pick_convoy: convoy %u holds %d ships (a ship group holds at most %d)", convoy, ships, MM_SHIPS_MAX);
  if (g < 0 || g >= MM_SHIP_GROUPS)
    host_fatal("pick_convoy: a convoy needs ship group %d (the mission holds %d)", g + 1, MM_SHIP_GROUPS);

  const uint16_t sg = mm_ship_group(g);
  ds_wr8(static_cast<uint16_t>(sg + SG_SERVICE), static_cast<uint8_t>(service));
  ds_wr8(static_cast<uint16_t>(sg + SG_FORMATION), ds_rd8(static_cast<uint16_t>(rec + CV_GROUP_B1)));
  ds_wr8(static_cast<uint16_t>(sg + SG_CONVOY_B1), ds_rd8(static_cast<uint16_t>(rec + CV_GROUP_B2)));
  ds_wr16(static_cast<uint16_t>(sg + SG_SHIPS), static_cast<uint16_t>(ships));
  for (int s = 0; s < ships; ++s)
    ds_wr8(static_cast<uint16_t>(sg + SG_CLASSES + s), ds_rd8(static_cast<uint16_t>(rec + CV_CLASSES + s)));
  const int16_t id = ids[static_cast<size_t>(rng_below(static_cast<int16_t>(ids.size())))];
  ds_wr16(static_cast<uint16_t>(sg + SG_OBJECT), static_cast<uint16_t>(id));
  wd_position_mid(id, day, out, 1);
  const uint16_t wp = xmalloc(MWP_BYTES);
  pl_copy_pos(wp, out);
  ds_wr16(static_cast<uint16_t>(sg + SG_WAYPOINTS), 1);
  ds_wr16(static_cast<uint16_t>(sg + SG_WP_PTR), wp);

  if (pl_dist(from, out) > reach.plain)
    ds_wr8(static_cast<uint16_t>(flight + FS_LOADOUT),
           static_cast<uint8_t>(ord_pick(ds_rd8(mm_header(MH_TYPE)), static_cast<int8_t>(aircraft), 1, side)));
  ds_wr16(LM_SHIP_GROUP_COUNT, static_cast<uint16_t>(g + 1));
  return out;
}
