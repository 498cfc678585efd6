// The launch of a held flight: an intercept launch looks for a start point
// ahead of the player, away from every other plane, and sends the flight's
// planes there on a path.
#include "sim/intercept.h"

#include "core/mem.h"
#include "sim/brain_exec.h"
#include "sim/fields.h"
#include "sim/flight_tasks.h"
#include "sim/formation_fly.h"
#include "sim/intercept_test.h"
#include "sim/object_rec.h"
#include "sim/tactics.h"
#include "world/fixed_math.h"
#include "world/matrix.h"
#include "world/orient.h"
#include "world/vec_math.h"

using namespace fields;

namespace {

// Releases a held flight and, when its script group asks for an intercept launch, places its
// planes in formation around a start point. launch_intercept draws candidate points; start_alt
// gives each an altitude and nearest_other measures how clear it is of planes outside the flight.
// The clearest point so far is kept, and the search stops early once one is clear enough.
// Positions and angles live in data-segment stack memory and are passed as near pointers. Calls to
// other modules that place the planes go through inte_calls, which intercept_calls_set can swap.
intercept_calls inte_calls = intercept_calls_default();


void inte_copy_bytes(uint16_t dst, uint16_t src, uint16_t n) {
  for (uint16_t i = 0; i < n; ++i) ds_wr8(at(dst, i), ds_rd8(at(src, i)));
}

// The altitude of a candidate start point for an enemy at altitude h
// (draw r already made).
int32_t start_alt(int32_t h, uint16_t r) {
  // Past this test h + 2000 lies above the minimum, so the span drawn below stays positive even
  // when base is raised to 10000. For h = 20000, r = 0 gives base 18000 and a span of 4000, while
  // r = 30000 gives 21000 and 1000.
  if (h + INTERCEPT_ALT_SPREAD <= INTERCEPT_MIN_ALT) return INTERCEPT_MIN_ALT;
  int32_t base = static_cast<uint16_t>(r + 24000) <= 47999 ? h - INTERCEPT_ALT_SPREAD : h + 1000;
  if (base < INTERCEPT_MIN_ALT) base = INTERCEPT_MIN_ALT;
  return base + swb_rng_range(static_cast<int16_t>(h + INTERCEPT_ALT_SPREAD - base));
}

// The smallest ldist3 from pos to a plane outside the flight.
uint32_t nearest_other(uint16_t flight, uint16_t pos) {
  uint32_t q = INTERCEPT_NONE_DIST;
  const uint16_t list = ds_rd16(KV_PLANE_LIST);
  const auto n = static_cast<int16_t>(ds_rd16(KV_PLANE_COUNT));
  for (int16_t i = 0; i < n; ++i) {
    const uint16_t p = ds_rd16(at(list, 2u * static_cast<uint32_t>(i)));
    if (ds_rd16(at(p, OBJ_FLIGHT)) == flight) continue;
    const uint32_t d = ldist3(pos, at(p, OBJ_POS));
    if (d < q) q = d;
  }
  return q;
}

}  // namespace

intercept_calls intercept_calls_default() { return {point_ahead, formation_offset, path_enter}; }

intercept_calls intercept_calls_set(const intercept_calls& c) {
  const intercept_calls old = inte_calls;
  inte_calls = c;
  return old;
}

void launch_intercept(uint16_t flight, uint16_t pos) {
  // The held bit goes before the tests, so a flight that gets no intercept path is released too.
  ds_wr8(at(flight, FLT_FLAGS59), static_cast<uint8_t>(ds_rd8(at(flight, FLT_FLAGS59)) & ~FLT59_HELD));
  if (ds_rd8(at(flight, FLT_KIND)) != 0) return;
  if (far_rd8(ds_rd32(at(flight, FLT_SCRIPT_GROUP)) + GROUP_LAUNCH_KIND) != LAUNCH_INTERCEPT) return;

  const uint16_t sp = dg_sp;
  const uint16_t chosen = stk_alloc(LVEC_SIZE), cand = stk_alloc(LVEC_SIZE), angles = stk_alloc(ANGLES3_SIZE),
                 mat = stk_alloc(MAT3_SIZE), offset = stk_alloc(SVEC_SIZE), point = stk_alloc(LVEC_SIZE);
  // Fallback if no candidate scores above 0.
  inte_copy_bytes(chosen, ds_rd16(KV_VIEW_POS), LVEC_SIZE);
  const auto player_heading = static_cast<int16_t>(ds_rd16(at(ds_rd16(KV_PLAYER_PLANE), OBJ_HEADING)));
  const auto h = static_cast<int32_t>(ds_rd32(at(pos, LVEC_Z)));
  uint32_t best = 0;
  uint16_t heading = 0;
  for (int t = 0; t < INTERCEPT_TRIES; ++t) {
    const uint16_t r = swb_rng();
    ds_wr32(at(cand, LVEC_X), ds_rd32(at(pos, LVEC_X)));
    ds_wr32(at(cand, LVEC_Y), ds_rd32(at(pos, LVEC_Y)));
    ds_wr32(at(cand, LVEC_Z), static_cast<uint32_t>(start_alt(h, r)));
    // The one draw r, taken as a signed angle, sets the direction here, the altitude band in
    // start_alt and the heading rule below.
    inte_calls.point_ahead(cand, static_cast<int16_t>(player_heading + static_cast<int16_t>(r)), INTERCEPT_AHEAD);
    inte_calls.point_ahead(cand, player_heading, INTERCEPT_AHEAD2);
    // True when r lies outside -6000..5999: r = 3000 gives 9000 and a random heading, r = 50000
    // gives 56000 and a heading near the bearing.
    if (static_cast<uint16_t>(r + INTERCEPT_TURN_HALF) > 2 * INTERCEPT_TURN_HALF - 1)
      heading = static_cast<uint16_t>(bearing_between(pos, cand) + swb_rng_range(2 * INTERCEPT_TURN_HALF) - INTERCEPT_TURN_HALF);
    else
      heading = swb_rng();
    const uint32_t q = nearest_other(flight, cand);
    if (q > best) {
      inte_copy_bytes(chosen, cand, LVEC_SIZE);
      if (q > INTERCEPT_CLEAR_DIST) break;
      best = q;
    }
  }

  inte_copy_bytes(angles, ds_rd16(KV_START_ANGLES), ANGLES3_SIZE);
  // The heading must be in place before the matrix is built, since the formation offsets are
  // turned by it.
  ds_wr16(at(angles, ANG_HEADING), heading);
  mat_from_angles(angles, mat);
  const auto type = static_cast<int16_t>(ds_rd8(at(flight, FLT_FORMATION)));
  const uint16_t members = ds_rd16(at(flight, FLT_MEMBERS));
  const auto n = static_cast<int16_t>(ds_rd16(at(flight, FLT_MEMBER_COUNT)));
  for (int16_t i = 0; i < n; ++i) {
    inte_copy_bytes(point, chosen, LVEC_SIZE);
    if (i >= 1) {
      vec_rotate(inte_calls.formation_offset(type, i), mat, offset);
      for (uint16_t c = 0; c < 3; ++c) {
        // Sign extension matters: an offset of -300 must lower the 32-bit coordinate, not add
        // 65236.
        const auto d = static_cast<int16_t>(ds_rd16(at(offset, 2u * c)));
        ds_wr32(at(point, 4u * c), ds_rd32(at(point, 4u * c)) + static_cast<uint32_t>(int32_t{d}));
      }
    }
    inte_calls.path_enter(ds_rd16(at(members, 2u * static_cast<uint32_t>(i))), point, angles, 0);
  }
  dg_sp = sp;
}
