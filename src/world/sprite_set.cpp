// Sprite-set slots.
#include "world/sprite_set.h"

#include "core/mem.h"
#include "dos/res_bitmap.h"
#include "gfx/bmp_ems.h"
#include "world/shape_table.h"

namespace {

// Keeps bitmap sets in a table of slots. Loading records a set's near pointer and frame count,
// freeing empties the slot before the set goes to its release call, and the total adds up the
// recorded counts without asking the sets again.
uint16_t slot(int16_t i) {
  return static_cast<uint16_t>(ds_rd16(ts_vars_now().sprite_slots) + SPRITE_SLOT_SIZE * i);
}

// Overwrites whatever the slot held without releasing it, so an occupied slot has to be freed
// before it is loaded again.
uint16_t keep(int16_t i, uint16_t set) {
  if (set == 0) return 0;
  ds_wr16(static_cast<uint16_t>(slot(i) + SPRITE_SLOT_SET), set);
  ds_wr16(static_cast<uint16_t>(slot(i) + SPRITE_SLOT_FRAMES), static_cast<uint16_t>(kv_bmp_count(set)));
  return set;
}

uint16_t ss_take(int16_t i) {
  const uint16_t set = ds_rd16(static_cast<uint16_t>(slot(i) + SPRITE_SLOT_SET));
  ds_wr16(static_cast<uint16_t>(slot(i) + SPRITE_SLOT_SET), 0);
  ds_wr16(static_cast<uint16_t>(slot(i) + SPRITE_SLOT_FRAMES), 0);
  return set;
}

}  // namespace

uint16_t sprite_set_load(int16_t i, uint16_t name) { return keep(i, bmp_load_planes(name)); }
uint16_t sprite_set_load2(int16_t i, uint16_t name) { return keep(i, bmp_load_ems(name)); }
void sprite_set_free(int16_t i) { bmp_free_ems(ss_take(i)); }
void sprite_set_free2(int16_t i) { bmp_free(ss_take(i)); }

// Emptied slots add 0, so slots with 3, 0 and 5 frames give 8.
int16_t sprite_count() {
  const ts_vars& v = ts_vars_now();
  uint16_t sum = 0;
  const auto n = static_cast<int16_t>(ds_rd16(v.sprite_count));
  for (int16_t i = 0; i < n; ++i) sum = static_cast<uint16_t>(sum + ds_rd16(static_cast<uint16_t>(slot(i) + SPRITE_SLOT_FRAMES)));
  return static_cast<int16_t>(sum);
}
