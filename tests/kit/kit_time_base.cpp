// Kit for the flight program's time base.
#include "kit/kit_time_base.h"

#include <vector>

#include "kit/kit_bytes.h"
#include "kit/kit_sliders.h"
#include "world/area_file.h"
#include "world/flt_classes.h"
#include "world/lerp.h"
#include "world/shape_table.h"

namespace kit {

namespace {


}  // namespace

void set_slider(int16_t slider, int16_t lo, int16_t hi, int16_t range, int16_t target) {
  plant_slider(slider, {.lo = lo, .hi = hi, .range = range, .target = target});
}

void set_slider_value(int16_t slider, int16_t v) { set_slider(slider, 0, 255, 255, v); }

// A uniform byte fill makes a word read EEEEh at any offset, so a test can tell fields that were
// written from those left alone. Contents of an earlier slot array are not carried over.
uint16_t plant_shape_slots(SynthFlight& f, int16_t n) {
  const Bytes slots(static_cast<size_t>(n) * TSLOT_SIZE, 0xEE);
  const uint16_t at = f.plant(slots);
  ds_wr16(KV_TS_SLOTS, at);
  return at;
}

// The key line rises from 0 to 255, while the density line is 0 at both ends, so only the key
// tracks the detail. The count of 1 matches the single planted entry.
uint16_t plant_detail_probe(SynthFlight& f) {
  const uint16_t e = f.plant(Bytes(VIS_SIZE, 0));
  ds_wr8(static_cast<uint16_t>(e + VIS_VALID), 1);
  ds_wr16(static_cast<uint16_t>(e + VIS_THRESHOLD), 1);
  ds_wr8(static_cast<uint16_t>(e + VIS_MODE), 1);
  lerp_setup(static_cast<uint16_t>(e + VIS_LERP_KEY), 0, 0, 255, 255);
  lerp_setup(static_cast<uint16_t>(e + VIS_LERP_DENSITY), 0, 0, 255, 0);
  ds_wr16(KV_CLASS_TABLE, e);
  ds_wr16(KV_VIS_CLASS_COUNT, 1);
  return e;
}

}  // namespace kit
