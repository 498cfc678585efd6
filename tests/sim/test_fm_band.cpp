// Altitude bands: the band count, the by-band interpolation (the altitude's
// own low word, not its offset inside the band) and the cruise speed, on
// planted limits and a planted flight-model record.
#include <gtest/gtest.h>

#include <vector>

#include "core/mem.h"
#include "kit/kit_synth.h"
#include "sim/fm_band.h"
#include "sim/fmd_rec.h"

namespace test_sim_fm_band {

namespace {

// Band starts 0, 2000, 4000 ... 16000.
void plant_limits() {
  for (uint16_t b = 0; b < FMD_BANDS; ++b) ds_wr32(static_cast<uint16_t>(KV_ALT_LIMITS + 4 * b), 2000u * b);
}

TEST(FmBand, CountsLimitsAtOrBelow) {
  kit::SynthFlight f;
  plant_limits();
  const std::pair<int32_t, int16_t> cases[] = {{-5, 0}, {0, 0}, {1999, 0}, {2000, 1}, {15999, 7}, {16000, 8}, {99999, 8}};
  for (auto [alt, band] : cases) EXPECT_EQ(alt_band(alt), band) << alt;
}

TEST(FmBand, InterpolatesByBandAndGivesCruise) {
  kit::SynthFlight f;
  plant_limits();
  const uint16_t fmd = f.plant(std::vector<uint8_t>(FMD_SIZE, 0));
  ds_wr16(fmd + FMD_THRUST, 300);
  for (uint16_t b = 0; b < FMD_BANDS; ++b)
    ds_wr16(static_cast<uint16_t>(fmd + FMD_DRAG_FORWARD + FMD_DRAG_ROW_BYTES * b), static_cast<uint16_t>(100 + 10 * b));
  // Band 0: x = alt over w = 2000 from v0 = 100 to v1 = 110.
  EXPECT_EQ(fm_band_value(fmd, FMD_DRAG_FORWARD, FMD_DRAG_ROW_BYTES, 1000), 105);
  // Band 1 at 3000: x is 3000 itself over w = 2000 from 110 to 120: 110 + 15.
  EXPECT_EQ(fm_band_value(fmd, FMD_DRAG_FORWARD, FMD_DRAG_ROW_BYTES, 3000), 125);
  // Above the last limit the band is taken as 7: v7 = 170, v8 = 180, x = 16000.
  EXPECT_EQ(fm_band_value(fmd, FMD_DRAG_FORWARD, FMD_DRAG_ROW_BYTES, 16000), 170 + 16000 * 10 / 2000);
  // Cruise: (300 << 10) / 105.
  EXPECT_EQ(fm_cruise_speed(fmd, 1000), 300 * 1024 / 105);
  // No drag: the quotient saturates.
  for (uint16_t b = 0; b < FMD_BANDS; ++b) ds_wr16(static_cast<uint16_t>(fmd + FMD_DRAG_FORWARD + FMD_DRAG_ROW_BYTES * b), 0);
  EXPECT_EQ(fm_cruise_speed(fmd, 1000), 32767);
}

}  // namespace

}  // namespace test_sim_fm_band
