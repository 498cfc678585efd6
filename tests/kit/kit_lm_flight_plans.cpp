// Kit for the flight plans: the template file, its image facts and the
// player's flight planted in the model.
#include "kit/kit_lm_flight_plans.h"

#include <stdexcept>

#include "campaign/flight_plans.h"
#include "campaign/mission_model.h"
#include "core/mem.h"
#include "kit/kit_bytes.h"
#include "kit/kit_lm_strings.h"

namespace kit {

// The first loop fills the groups below FP_GROUP_PLACE_KINDS, one per mission type. Template 4 of
// group 3 reads "G3T4#%d", with the %d left in for the line number.
LmFpGroups lmfp_templates() {
  LmFpGroups groups(LMFP_GROUPS);
  for (int gr = 0; gr < FP_GROUP_PLACE_KINDS; ++gr)
    for (int k = 0; k < LMFP_TEMPLATES; ++k)
      groups[static_cast<size_t>(gr)].push_back("G" + std::to_string(gr) + "T" + std::to_string(k) + "#%d");
  for (int k = 0; k < 8; ++k) {
    groups[FP_GROUP_PLACE_KINDS].push_back("place" + std::to_string(k));
    groups[FP_GROUP_CONVOY_KINDS].push_back("convoy" + std::to_string(k));
  }
  groups[FP_GROUP_CARRIER].push_back(LMFP_CARRIER);
  return groups;
}

void plant_lm_flight_plans(const LmGame& g, const LmFpGroups& groups) {
  // sizeof counts the closing NUL, so "%Fs%Fs" needs 7 bytes before the next text begins.
  static_assert(sizeof(LMFP_BASE_FORMAT) <= LM_FP_OTHER_TEXT - LM_FP_BASE_FORMAT, "the base format fits");
  static_assert(sizeof(LMFP_TYPE_FORMAT) <= LM_FP_FILE_BASE - LM_FP_TYPE_FORMAT, "the type format fits");
  lm_plant_data_file(g, LM_FP_FILE_BASE, LM_FP_FILE_EXT, "FPLAN", "TXT", lm_string_table(groups));
  g.put(LM_FP_BASE_FORMAT, std::string(LMFP_BASE_FORMAT, sizeof(LMFP_BASE_FORMAT)));
  g.put(LM_FP_OTHER_TEXT, std::string(1, '\0'));
  g.put(LM_FP_TYPE_FORMAT, std::string(LMFP_TYPE_FORMAT, sizeof(LMFP_TYPE_FORMAT)));
  plant_lm_string_modes(g);
}

// Each waypoint becomes three dwords, 12 bytes. An empty list plants nothing and leaves a null
// pointer with a count of 0.
void plant_lmfp_flight(LmGame& g, int side, int slot, int16_t type, const std::vector<LmFpWaypoint>& wps) {
  std::string block;
  for (const LmFpWaypoint& w : wps) {
    push32(block, static_cast<uint32_t>(w.x));
    push32(block, static_cast<uint32_t>(w.y));
    push32(block, static_cast<uint32_t>(w.alt));
  }
  const uint16_t at = wps.empty() ? 0 : g.prog().plant(block.data(), block.size());
  // The block overlaps the model when it starts before the model's end and ends after its start.
  // The check comes before the slot is written, so a throw leaves the flight as it was.
  if (at != 0 && at < LM_GEN_STATE + LM_GEN_STATE_BYTES && at + block.size() > LM_GEN_STATE)
    throw std::logic_error("plant_lmfp_flight: the waypoints would overlap the mission model");
  const uint16_t f = mm_flight(side, slot);
  ds_wr16(static_cast<uint16_t>(f + FS_TYPE), static_cast<uint16_t>(type));
  ds_wr16(static_cast<uint16_t>(f + FS_PLANES), 1);
  ds_wr16(static_cast<uint16_t>(f + FS_WAYPOINTS), static_cast<uint16_t>(wps.size()));
  ds_wr16(static_cast<uint16_t>(f + FS_WP_PTR), at);
}

// Follows n far pointers of 4 bytes each and copies the texts. n is not checked against the lines
// built, so the caller must not ask for more.
std::vector<std::string> lmfp_lines(int n) {
  std::vector<std::string> lines;
  for (int i = 0; i < n; ++i) lines.push_back(far_cstr(ds_rd32(static_cast<uint16_t>(fltplan_messages() + 4 * i))));
  return lines;
}

}  // namespace kit
