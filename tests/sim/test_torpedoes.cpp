// The torpedo weight that a plane of each side carries.
#include <gtest/gtest.h>

#include <cstdint>

#include "kit/kit_pilots.h"
#include "kit/kit_synth.h"
#include "sim/torpedoes.h"

namespace test_sim_torpedoes {

namespace {

TEST(Torpedoes, SideZeroCarriesRowOneAndSideOneRowZero) {
  kit::SynthFlight f;
  kit::plant_torp_table(f, {{.shape = 11, .evict = 12, .weight = 1700, .damage = 14, .drop_speed = 15},
                            {.shape = 21, .evict = 22, .weight = -2100, .damage = 24, .drop_speed = 25}});
  EXPECT_EQ(torp_speed_limit(0), -2100);
  EXPECT_EQ(torp_speed_limit(1), 1700);
}

}  // namespace

}  // namespace test_sim_torpedoes
