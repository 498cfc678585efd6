// The zone test and the damage module's per-mission set-up.
#include "sim/damage_zones.h"

#include <cassert>

#include "core/mem.h"
#include "sim/damage_load.h"
#include "sim/fields.h"
#include "sim/flight_calls.h"
#include "sim/object_rec.h"
#include "world/orient.h"

using namespace fields;

namespace {


// The power word less loss, not below 0.
void dz_lose_power(uint16_t word, int32_t loss) {
  const int32_t r = rd(word) - loss;
  wr(word, r < 0 ? 0 : r);
}

int32_t sign_of(int16_t v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

uint16_t zone_centre(uint16_t model, int16_t z) {
  return at(model, DM_PLANE_ZONES + DM_PLANE_ZONE_BYTES * static_cast<uint32_t>(z));
}

}  // namespace

int16_t plane_hit_zone(uint16_t plane, uint16_t point, int32_t amount) {
  const uint16_t model = ds_rd16(at(plane, OBJ_DMG_MODEL)), state = ds_rd16(at(plane, OBJ_DMG_STATE));
  const uint16_t flags = ds_rd16(at(model, DM_FLAGS));
  const int16_t n = static_cast<int16_t>(flags & DM_ZONES_MASK);
  const int16_t engines = static_cast<int16_t>((flags & DM_ENGINES_MASK) >> 8);
  // A plane model without zones takes no damage here (its loader refuses
  // such files; only planted models have none).
  if (n == 0) return -1;
  assert(engines <= n);  // the loader refuses more engines than zones
  int16_t z = 0;
  uint32_t best = vdist(point, zone_centre(model, 0));
  for (int16_t j = 1; j < n; ++j) {
    const uint32_t d = vdist(point, zone_centre(model, j));
    if (d < best) {
      best = d;
      z = j;
    }
  }
  const bool engine = engines > z;
  const int16_t mul = rd(at(model, (engine && engines != 1) ? DM_MUL_ENGINE : DM_MUL));
  // A long multiply: the low 32 bits of the product, then an arithmetic shift.
  const auto product = static_cast<int32_t>(static_cast<uint32_t>(amount) * static_cast<uint32_t>(int32_t{mul}));
  int32_t a = product >> 10;
  if (a > ZONE_DESTROYED) a = ZONE_DESTROYED;
  const auto a16 = static_cast<int16_t>(a);

  const uint16_t word = at(ds_rd16(at(state, DS_ZONE_WORDS)), 2u * static_cast<uint16_t>(z));
  int16_t w = rd(word);
  if (w != ZONE_DESTROYED) {
    const int32_t raised = static_cast<int16_t>(w + a16);
    w = static_cast<int16_t>(raised > ZONE_DESTROYED ? ZONE_DESTROYED : raised);
    wr(word, w);
  }
  if (!engine || engines == 1) wr(at(state, DS_LEVEL), w);
  if (engine || engines == 1) {
    const uint16_t p1 = at(plane, PLANE_FM + FM_POWER1), p2 = at(plane, PLANE_FM + FM_POWER2);
    if (plane == ds_rd16(KV_PLAYER_PLANE)) {
      dz_lose_power(z == 0 ? p1 : p2, a16);
      if (engines == 2) {
        const int32_t thrust = sign_of(rd(zone_centre(model, 0))) * rd(p1) +
                               sign_of(rd(zone_centre(model, 1))) * rd(p2);
        wr(at(plane, PLANE_FM + FM_TORQUE), static_cast<int16_t>(thrust) >> 2);
      }
    } else {
      // Unsigned 16-bit division, as the program divides.
      dz_lose_power(p1, static_cast<uint16_t>(a16) / static_cast<uint16_t>(engines));
    }
  }
  return z;
}

void damage_reset() {
  for (uint16_t b = KV_PLAYER_FLAGS; b <= KV_PLAYER_FLAGS_END; ++b) ds_wr8(b, 0);
  ds_wr32(KV_ENGINE2_OIL_TEMP, ENGINE_OIL_TEMP_START);
  ds_wr32(KV_ENGINE1_OIL_TEMP, ENGINE_OIL_TEMP_START);
  ds_wr16(KV_HEAT_TIMER2, 0);
  ds_wr16(KV_HEAT_TIMER1, 0);
  flight_calls().warn_init(KV_WARN_ENGINE, WARN_ENGINE_GROUP, WARN_ENGINE_INDEX, WARN_ENGINE_LINE);
  flight_calls().warn_init(KV_WARN_STRESS, WARN_STRESS_GROUP, WARN_STRESS_INDEX, WARN_STRESS_LINE);
  for (uint16_t b = 0; b < 8; ++b) ds_wr8(static_cast<uint16_t>(KV_QUIT_DEADLINE2 + b), 0xFF);
}

void damage_nop() {}
