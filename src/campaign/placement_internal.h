// Helpers shared by the placement routines of targets and convoys (this
// folder only): the reach radii of an aircraft type, the area's
// world-position files and 12-byte positions.
#pragma once

#include <algorithm>
#include <cstdint>

#include "campaign/aircraft.h"
#include "campaign/angles.h"
#include "campaign/mission_model.h"
#include "campaign/placement.h"
#include "campaign/world_positions.h"
#include "core/host/host.h"
#include "core/mem.h"
#include "dos/shell_files.h"

// Reach radii: range x percent / 100 x 21128 world units, in 32-bit
// integer steps; a search accepts what lies closer than the larger of the
// plain radius and the one of range plus range extension.
struct PlReach {
  int32_t plain = 0, wide = 0;
};

inline int32_t pl_radius(int32_t range, int32_t percent) {
  const auto a = static_cast<int32_t>(static_cast<uint32_t>(range) * static_cast<uint32_t>(percent));
  return static_cast<int32_t>(static_cast<uint32_t>(a / 100) * static_cast<uint32_t>(AC_RANGE_UNIT));
}

inline PlReach pl_reach(int16_t aircraft, int32_t percent) {
  const int32_t range = ac_range(aircraft);
  const auto range_ext = static_cast<int32_t>(static_cast<uint32_t>(range) + static_cast<uint32_t>(ac_range_ext(aircraft)));
  PlReach r;
  r.plain = pl_radius(range, percent);
  r.wide = std::max(r.plain, pl_radius(range_ext, percent));
  return r;
}

inline far_ptr pl_ds_far(uint16_t off) { return make_far(cur_dgroup, off); }

// The plane distance between two near 12-byte positions.
inline int64_t pl_dist(uint16_t a, uint16_t b) { return int64_t{dist(pl_ds_far(a), pl_ds_far(b))}; }

inline int32_t pl_x(uint16_t pos) { return static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(pos + MWP_X))); }
inline int32_t pl_y(uint16_t pos) { return static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(pos + MWP_Y))); }

inline void pl_copy_pos(uint16_t dst, uint16_t src) {
  for (uint16_t k = 0; k < MWP_BYTES; k += 4)
    ds_wr32(static_cast<uint16_t>(dst + k), ds_rd32(static_cast<uint16_t>(src + k)));
}

// All six words -1: nothing found.
inline void pl_clear_pos(uint16_t pos) {
  for (uint16_t k = 0; k < MWP_BYTES; k += 2) ds_wr16(static_cast<uint16_t>(pos + k), 0xFFFF);
}

// Loads the area's world-position file of a base name.
inline void pl_load_area_file(const char* routine, uint16_t base, int16_t area) {
  if (pb_world_ext == 0) host_fatal("%s: the extension of the world-position files is not ported", routine);
  wd_load_database(make_name(base, area, pb_world_ext));
}

// The last flight of the side (the one being placed).
inline uint16_t pl_last_flight(const char* routine, int16_t side) {
  if (side < 0 || side >= MM_SIDES) host_fatal("%s: side %d does not exist", routine, side);
  const auto slot =
      static_cast<int16_t>(static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(LM_FLIGHT_COUNTS + 2 * side))) - 1);
  if (slot < 0 || slot >= MM_SLOTS) host_fatal("%s: side %d has no flight %d to place", routine, side, slot);
  return mm_flight(side, slot);
}
