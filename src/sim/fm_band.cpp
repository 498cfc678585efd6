// Altitude bands and the band interpolation shared by both flight models.
#include "sim/fm_band.h"

#include "core/mem.h"
#include "sim/fmd_rec.h"
#include "world/fixed_math.h"

namespace {

int32_t band_limit(int16_t b) { return static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(KV_ALT_LIMITS + 4 * b))); }

}  // namespace

// Counting starts at limit 1, so anything below it is band 0, and the result never exceeds
// FMD_BANDS - 1. An altitude equal to a limit belongs to the band above it.
int16_t alt_band(int32_t alt) {
  int16_t n = 0;
  for (int16_t b = 1; b < FMD_BANDS; ++b)
    if (band_limit(b) <= alt) ++n;
  return n;
}

int16_t fm_band_value(uint16_t fmd, uint16_t field, uint16_t stride, int32_t alt) {
  int16_t b = alt_band(alt);
  // Row b + 1 and limit b + 1 are read below, so band 7 is the last that may be used as the lower
  // end.
  if (b > 7) b = 7;
  uint16_t row = static_cast<uint16_t>(fmd + field + stride * b);
  auto lo = [](int16_t i) { return static_cast<uint16_t>(band_limit(i)); };
  auto w = static_cast<int16_t>(static_cast<uint16_t>(lo(static_cast<int16_t>(b + 1)) - lo(b)));
  return lerp_map(static_cast<int16_t>(alt), 0, w, static_cast<int16_t>(ds_rd16(row)),
                  static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(row + stride))));
}

int16_t fm_cruise_speed(uint16_t fmd, int32_t alt) {
  int16_t d = fm_band_value(fmd, FMD_DRAG_FORWARD, FMD_DRAG_ROW_BYTES, alt);
  // The largest thrust, 32767, times 1024 is 33553408 and fits 32 bits.
  int32_t thrust = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(fmd + FMD_THRUST)));
  return ldiv_sat(thrust * 1024, d);
}
