// Kit: the counts a generated mission's model implies for its script.
#include "kit/kit_lm_model_counts.h"

#include "campaign/mission_model.h"
#include "core/mem.h"

namespace kit {

namespace {

int16_t lmmc_i16(uint16_t off) { return static_cast<int16_t>(ds_rd16(off)); }
// Offsets are cut back to 16 bits, as the sum is computed in int.
uint16_t lmmc_at(uint16_t base, uint16_t field) { return static_cast<uint16_t>(base + field); }

}  // namespace

// Each flight counts as one group and adds its planes and waypoints; a ship group adds a group and
// waypoints but no planes. Two flights of 4 planes and 5 waypoints with one ship group of 3
// waypoints give 8 planes, 3 groups and 13 waypoints.
ModelCounts lm_model_counts() {
  ModelCounts m;
  for (int side = 0; side < MM_SIDES; ++side)
    for (int j = 0; j < lmmc_i16(static_cast<uint16_t>(LM_FLIGHT_COUNTS + 2 * side)); ++j) {
      const uint16_t f = mm_flight(side, j);
      m.planes = static_cast<uint16_t>(m.planes + lmmc_i16(lmmc_at(f, FS_PLANES)));
      m.waypoints = static_cast<uint16_t>(m.waypoints + lmmc_i16(lmmc_at(f, FS_WAYPOINTS)));
      ++m.groups;
    }
  m.ship_groups = ds_rd16(LM_SHIP_GROUP_COUNT);
  for (int k = 0; k < m.ship_groups; ++k)
    m.waypoints = static_cast<uint16_t>(m.waypoints + lmmc_i16(lmmc_at(mm_ship_group(k), SG_WAYPOINTS)));
  // Ship groups are included here and also kept in their own count, so the two numbers overlap.
  m.groups = static_cast<uint16_t>(m.groups + m.ship_groups);
  m.places = ds_rd16(LM_PLACE_COUNT);
  return m;
}

std::ostream& operator<<(std::ostream& o, const ModelCounts& c) {
  return o << "planes " << c.planes << ", groups " << c.groups << ", ship groups " << c.ship_groups << ", places "
           << c.places << ", waypoints " << c.waypoints;
}

}  // namespace kit
