// The realism settings through a mission (realism.h): the dialog's items
// loaded at program start, the grace period from mission start, the
// credited settings after it, and the small helpers of the module that the
// program keeps without calling.
#include "flight/realism.h"

#include "core/wrap.h"
#include "dos/res_name.h"
#include "flight/kv_seam.h"
#include "world/flight_services.h"  // timer32_expired

namespace {

int8_t rl_byte(uint16_t block, uint16_t i) { return s8(ds_rd8(u16(block + i))); }

// Option 7 of the block as the flight model's signed word.
void rl_copy_option7() {
  ds_wr16(KV_REALISM_OPTION7, u16(static_cast<uint32_t>(int32_t{rl_byte(KV_REALISM_BLOCK, REALISM_RANGE)})));
}

}  // namespace

void realism_dlg_init() {
  kv_seam().box_load(REALISM_ITEMS, res_name(KV_REALISM_BOX_NAME, KV_REALISM_BOX_KIND), REALISM_ITEM_COUNT);
}

void realism_bind(uint16_t block) { ds_wr16(KV_REALISM_EDITED, block); }

void realism_init() {
  ds_wr32(KV_REALISM_GRACE, static_cast<uint32_t>(REALISM_GRACE_TIME));
  for (uint16_t i = 0; i < 2 * REALISM_OPTIONS; ++i) ds_wr8(u16(KV_REALISM_FIXED + i), 0);
  rl_copy_option7();
  if (ds_rd8(KV_REALISM_MISSION_KIND) == REALISM_KIND_FUEL_LOCKED) {
    ds_wr8(u16(KV_REALISM_BLOCK + REALISM_FUEL), 0);
    ds_wr8(u16(KV_REALISM_FIXED + REALISM_FUEL), 1);
    ds_wr8(u16(KV_REALISM_LOCKED + REALISM_FUEL), 1);
  }
}

void realism_timer() {
  // Only a running timer can run out: once it is 0 the credited settings
  // are the player's and only a change lowers them.
  if (ds_rd32(KV_REALISM_GRACE) == 0 || timer32_expired(KV_REALISM_GRACE) == 0) return;
  for (uint16_t i = 0; i < REALISM_OPTIONS; ++i) {
    ds_wr8(u16(KV_REALISM_CREDITED + i), ds_rd8(u16(KV_REALISM_BLOCK + i)));
    ds_wr8(u16(KV_REALISM_FIXED + i), 1);
  }
}

void kv_realism_changed_522c() {
  if (ds_rd32(KV_REALISM_GRACE) == 0) min16(KV_REALISM_CREDITED, KV_REALISM_CREDITED, KV_REALISM_BLOCK);
  rl_copy_option7();
}

void kv_realism_changed_606e() { kv_realism_changed_522c(); }

int16_t realism_uncredited(int16_t option) {
  const uint16_t i = u16(static_cast<uint32_t>(option)) & REALISM_BTN_OPTION;
  return ds_rd32(KV_REALISM_GRACE) == 0 && rl_byte(KV_REALISM_CREDITED, i) == 0 ? 1 : 0;
}

int16_t realism_weight_sum() {
  int16_t t = 0;
  for (uint16_t i = 0; i < REALISM_OPTIONS; ++i) t = add16(t, rl_byte(KV_REALISM_WEIGHTS, i));
  return t;
}

void min16(uint16_t out, uint16_t a, uint16_t b) {
  for (uint16_t i = 0; i < REALISM_OPTIONS; ++i) {
    const int8_t x = rl_byte(a, i), y = rl_byte(b, i);
    ds_wr8(u16(out + i), u8(static_cast<uint32_t>(x < y ? x : y)));
  }
}

int16_t realism_cb(int16_t a, int16_t n) { return realism_cb_body(a, n); }
int16_t realism_cb_body(int16_t a, int16_t n) { return imod16(add16(a, 1), n); }
