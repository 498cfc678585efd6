// Placement of ground targets (pick_ground_target): a target of the
// owner side drawn near a start position, weighted by the area's
// ground-target weights per target class, recorded as a place; and the
// target class of a world kind (lm_target_class).
#include <cstdint>
#include <vector>

#include "campaign/mission_info.h"
#include "campaign/mission_model.h"
#include "campaign/placement.h"
#include "campaign/placement_internal.h"
#include "campaign/service_side.h"
#include "campaign/shell_rng.h"
#include "campaign/stations.h"
#include "campaign/world_positions.h"
#include "core/host/host.h"
#include "core/mem.h"

namespace {

struct TgCandidate {
  int16_t id = 0, cls = 0, kind = 0;
};

// The place at the same x and y as pos, or -1.
int16_t place_at(uint16_t pos) {
  const auto count = static_cast<int16_t>(ds_rd16(LM_PLACE_COUNT));
  for (int16_t p = 0; p < count && p < MM_PLACES; ++p) {
    const auto pl = static_cast<uint16_t>(mm_place(p) + PL_POS);
    if (pl_x(pl) == pl_x(pos) && pl_y(pl) == pl_y(pos)) return p;
  }
  return -1;
}

// The flight's target is the place at out: an existing one at the same x
// and y, or a new one.
void record_target(uint16_t flight, const TgCandidate& t, int8_t service, uint16_t out) {
  int16_t p = place_at(out);
  if (p < 0) {
    p = static_cast<int16_t>(ds_rd16(LM_PLACE_COUNT));
    if (p < 0 || p >= MM_PLACES)
      host_fatal("pick_ground_target: a target needs place %d (the mission holds %d)", p + 1, MM_PLACES);
    const uint16_t pl = mm_place(p);
    ds_wr8(static_cast<uint16_t>(pl + PL_CLASS), static_cast<uint8_t>(t.cls));
    ds_wr8(static_cast<uint16_t>(pl + PL_KIND), static_cast<uint8_t>(t.kind));
    ds_wr8(static_cast<uint16_t>(pl + PL_SERVICE), static_cast<uint8_t>(service));
    ds_wr8(static_cast<uint16_t>(pl + PL_FLAG), t.cls == 0 ? 1 : 0);
    ds_wr16(static_cast<uint16_t>(pl + PL_OBJECT), static_cast<uint16_t>(t.id));
    pl_copy_pos(static_cast<uint16_t>(pl + PL_POS), out);
    ds_wr16(LM_PLACE_COUNT, static_cast<uint16_t>(p + 1));
  }
  ds_wr16(static_cast<uint16_t>(flight + FS_TARGET), static_cast<uint16_t>(p));
  ds_wr8(static_cast<uint16_t>(flight + FS_TARGET_KIND), TK_PLACE);
}

}  // namespace

int16_t lm_target_class(int16_t kind) {
  if (kind < 2) return 0;
  if (kind <= 6) return 1;
  if (kind == 7) return 2;
  if (kind <= 11) return 3;
  return -1;
}

uint16_t pick_ground_target(int16_t side, int8_t service, uint16_t from, uint16_t out) {
  pl_clear_pos(out);
  const uint16_t flight = pl_last_flight("pick_ground_target", side);
  const auto aircraft = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(flight + FS_TYPE)));
  const PlReach reach = pl_reach(aircraft, PB_TARGET_PERCENT);
  const uint8_t owner = service_side(service);
  const uint16_t day = ds_rd16(mm_header(MH_DAY));
  const auto area = static_cast<int16_t>(ds_rd8(mm_header(MH_AREA)));
  const auto flight_class = static_cast<int8_t>(ds_rd8(static_cast<uint16_t>(flight + FS_CLASS)));

  pl_load_area_file("pick_ground_target", LM_PB_GROUND_TARGETS, area);
  StackMark mark;
  // No weights in force on the day leave the four at 0.
  const uint16_t weights = stk_alloc(PB_TARGET_CLASSES);
  for (uint16_t c = 0; c < PB_TARGET_CLASSES; ++c) ds_wr8(static_cast<uint16_t>(weights + c), 0);
  mi_ground_weights(missinf_find(static_cast<uint8_t>(area)), day, weights);

  // Every target of the owner side within reach of from, its class weight
  // summed (twice when near).
  const uint16_t pos = stk_alloc(MWP_BYTES);
  int32_t sums[PB_TARGET_CLASSES] = {0, 0, 0, 0};
  std::vector<TgCandidate> found;
  const int16_t n = wd_count();
  for (int16_t i = 0; i < n; ++i) {
    if (!wd_side_matches(i, day, owner, 0)) continue;
    // An object of any kind (99) is no target of a class.
    const int16_t kind = wd_kind(i, day, 0, 0);
    if (kind < 0) continue;
    wd_position(i, day, pos, 0);
    if (pl_x(pos) == -1 || pl_y(pos) == -1) continue;
    const int64_t d = pl_dist(pos, from);
    const int16_t cls = lm_target_class(kind);
    if (cls < 0 || (cls == PB_CLASS_SHIPS && flight_class != PB_CLASS_SHIPS)) continue;
    const int32_t w = ds_rd8(static_cast<uint16_t>(weights + cls));
    if (d < PB_NEAR_DISTANCE)
      sums[cls] += 2 * w;
    else if (d < reach.wide)
      sums[cls] += w;
    else
      continue;
    found.push_back({wd_record_id(i), cls, kind});
  }
  if (found.empty()) return out;

  // The sums as percentages of their total (the products in 32 bits), one
  // weighted draw of the class.
  const int32_t total = sums[0] + sums[1] + sums[2] + sums[3];
  const uint16_t pct = stk_alloc(2 * PB_TARGET_CLASSES);
  for (int c = 0; c < PB_TARGET_CLASSES; ++c)
    ds_wr16(static_cast<uint16_t>(pct + 2 * c), static_cast<uint16_t>(total == 0 ? 0 : sums[c] * 100 / total));
  const int16_t cls = rng_pick_weighted(pct, PB_TARGET_CLASSES);
  std::vector<TgCandidate> of_class;
  for (const TgCandidate& t : found)
    if (t.cls == cls) of_class.push_back(t);
  // The percentages' floors may leave the draw on a class that has no
  // target: nothing is found then (the draw below would make none).
  if (of_class.empty()) return out;
  const TgCandidate t = of_class[static_cast<size_t>(rng_below(static_cast<int16_t>(of_class.size())))];
  wd_position(t.id, day, out, 1);
  record_target(flight, t, service, out);

  if (pl_dist(from, out) > reach.plain)
    ds_wr8(static_cast<uint16_t>(flight + FS_LOADOUT),
           static_cast<uint8_t>(ord_pick(ds_rd8(mm_header(MH_TYPE)), static_cast<int8_t>(aircraft), 1, side)));
  return out;
}
