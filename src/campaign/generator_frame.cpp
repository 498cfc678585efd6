/*
 * Fills flight records in the shell's data segment, each field reached by a 16-bit near offset. A
 * generator opens the frame first, then sets waypoint lists and targets, and closes the three
 * tables itself. A flight owns its waypoint block through FS_WP_PTR, where 0 means no list.
 */
#include "campaign/generator_frame.h"

#include "campaign/flight_types.h"
#include "campaign/generator_tables.h"
#include "campaign/mission_build.h"
#include "campaign/mission_info.h"
#include "campaign/mission_model.h"
#include "campaign/shell_util.h"
#include "campaign/world_gen.h"
#include "core/mem.h"

void gen_frame_open(uint8_t type, int16_t service, int16_t mode) {
  mission_reset();
  ds_wr8(mm_header(MH_MODE), static_cast<uint8_t>(mode));
  ds_wr8(mm_header(MH_TYPE), type);
  mission_setup(static_cast<int8_t>(service));
  // The caller closes these in reverse order, as mission_intr does at its end.
  wldfgen_open();
  missinf_open();
  flight_open();
}

void gen_copy_pos(uint16_t dst, uint16_t src) {
  for (uint16_t k = 0; k < MWP_BYTES; k += 4) ds_wr32(gen_at(dst, k), ds_rd32(gen_at(src, k)));
}

void gen_set_waypoints(uint16_t flight, const GenWaypoint* wps, int n) {
  // The old block is released before any position is copied, so no wps[i].pos may point into the
  // flight's current list.
  const uint16_t old = ds_rd16(gen_at(flight, FS_WP_PTR));
  if (old != 0) xfree(old);
  const uint16_t block = xmalloc(static_cast<uint16_t>(n * MWP_BYTES));
  for (int i = 0; i < n; ++i) {
    const uint16_t w = gen_at(block, static_cast<uint32_t>(i) * MWP_BYTES);
    gen_copy_pos(w, wps[i].pos);
    // Must follow the copy, which brings the position's own altitude along.
    if (!wps[i].own_alt) ds_wr32(gen_at(w, MWP_ALT), static_cast<uint32_t>(wps[i].alt));
  }
  ds_wr16(gen_at(flight, FS_WAYPOINTS), static_cast<uint16_t>(n));
  ds_wr16(gen_at(flight, FS_WP_PTR), block);
}

void gen_set_waypoints(uint16_t flight, std::initializer_list<GenWaypoint> wps) {
  gen_set_waypoints(flight, wps.begin(), static_cast<int>(wps.size()));
}

void gen_set_target(uint16_t flight, uint8_t kind, int16_t index) {
  ds_wr8(gen_at(flight, FS_TARGET_KIND), kind);
  ds_wr16(gen_at(flight, FS_TARGET), static_cast<uint16_t>(index));
}

// A miss needs both coordinates at -1; (-1, 5) counts as found.
bool gen_found(uint16_t pos) { return !(gen_i32(gen_at(pos, MWP_X)) == -1 && gen_i32(gen_at(pos, MWP_Y)) == -1); }

GenTarget gen_base_of(uint16_t flight) {
  return {ds_rd8(gen_at(flight, FS_BASE_SHIP)) == 0 ? TK_PLACE : TK_SHIP_GROUP, gen_i16(gen_at(flight, FS_BASE))};
}

void gen_target_base(uint16_t attacker, uint16_t home, uint16_t home_pos, uint16_t t) {
  gen_copy_pos(t, home_pos);
  const GenTarget b = gen_base_of(home);
  gen_set_target(attacker, b.kind, b.index);
}

int32_t gen_class_altitude(int8_t cls) {
  // Sign extension turns -1 into 0xFFFF, and 0x651E + 0x3FFFC wraps to 0x651A.
  return gen_i32(static_cast<uint16_t>(LM_CLASS_ALTITUDES + 4 * static_cast<uint16_t>(int16_t{cls})));
}
