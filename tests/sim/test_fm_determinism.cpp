// Determinism: several planes flown 10 000 steps in modes 0 to 4 on fixed
// input sequences, with ground contact, give the same bytes in two runs and
// in every build; the hash of those bytes guards against changes.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/mem.h"
#include "kit/kit_fmd.h"
#include "kit/kit_synth.h"
#include "sim/fm_state.h"
#include "sim/object_rec.h"
#include "world/flight_services.h"
#include "world/orient.h"

namespace test_sim_fm_determinism {

namespace {

uint16_t fmd_of(uint16_t p) { return ds_rd16(static_cast<uint16_t>(p + PLANE_FM + FM_FMD)); }

// FNV-1a over the planes, their orientation blocks, the work copy and the
// touchdown area after the run.
uint64_t fly_and_hash(int* contacts) {
  kit::SynthFlight f;
  kit::plant_alt_limits();
  kit::plant_fly_tables();
  ds_wr16(0x576B, 1);
  fm_reset_globals();
  const kit::FlyWorld world = kit::plant_fly_world(f);
  std::vector<kit::FmPlane> planes;
  const std::vector<kit::FmdType> types = kit::fmd_types();
  for (int i = 0; i < 5; ++i) {
    const uint16_t fmd = f.plant(kit::fmd_bytes(types[static_cast<size_t>(i) % types.size()]));
    planes.push_back(kit::fm_plane(f, world, fmd, PILOT_PLAYER, 0, 3000 + 1000 * i));
    ds_wr16(static_cast<uint16_t>(planes.back().plane + PLANE_GROUND_H), static_cast<uint16_t>(1500 + 300 * i));
  }
  const int16_t steps[] = {256, 128, 300, 256, 512};
  for (int s = 0; s < 10000; ++s) {
    ds_wr16(KV_DT, static_cast<uint16_t>(steps[(s >> 6) % 5]));
    for (int i = 0; i < 5; ++i) {
      const uint16_t p = planes[static_cast<size_t>(i)].plane;
      const int phase = (s + 97 * i) % 1200;
      // Dives to the ground, pulls up, rolls both ways, throttle cycles.
      ds_wr16(p + PLANE_PITCH_IN, static_cast<uint16_t>(phase < 300 ? -200 : phase < 600 ? 180 : (phase % 97) - 48));
      ds_wr16(p + PLANE_ROLL_IN, static_cast<uint16_t>(phase < 400 ? 0 : phase < 800 ? 150 : -120));
      ds_wr16(p + PLANE_YAW_IN, static_cast<uint16_t>((phase % 50) - 25));
      ds_wr16(p + PLANE_THROTTLE, static_cast<uint16_t>(phase < 900 ? 256 : 30));
      ds_wr8(p + PLANE_CONFIG, static_cast<uint8_t>(phase > 1000 ? 0x11 : 0));
      obj_matrix(planes[static_cast<size_t>(i)].orient);
      fm_step(p + PLANE_FM, p + PLANE_ROLL_IN, static_cast<int16_t>(i), 1024, 0, static_cast<int16_t>(i == 4 && phase > 1100));
      const int32_t rest = static_cast<int16_t>(ds_rd16(p + PLANE_GROUND_H)) + static_cast<int16_t>(ds_rd16(fmd_of(p) + 152));
      if (static_cast<int32_t>(ds_rd32(p + OBJ_ALT)) == rest) ++*contacts;
    }
  }
  uint64_t h = 14695981039346656037ull;
  auto mix = [&](uint16_t off, uint16_t n) {
    for (uint16_t i = 0; i < n; ++i) {
      h ^= ds_rd8(static_cast<uint16_t>(off + i));
      h *= 1099511628211ull;
    }
  };
  for (const kit::FmPlane& pl : planes) {
    mix(pl.plane, 264);
    mix(pl.orient, 44);
  }
  mix(0x568E, 214);
  mix(0x5764, 9);
  return h;
}

TEST(FmDeterminism, TenThousandStepsInEveryModeHashTheSame) {
  int contacts_a = 0, contacts_b = 0;
  const uint64_t a = fly_and_hash(&contacts_a);
  const uint64_t b = fly_and_hash(&contacts_b);
  EXPECT_EQ(a, b);
  EXPECT_EQ(contacts_a, contacts_b);
  EXPECT_GT(contacts_a, 0);  // the ground is reached
  constexpr uint64_t GUARD = 0x6e898777d3898e4cull;
  EXPECT_EQ(a, GUARD) << std::hex << a;
}

}  // namespace

}  // namespace test_sim_fm_determinism
