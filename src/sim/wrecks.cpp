// What is left of a dead plane, and planes parked on a sunk carrier: the
// dead state that later removes the plane, the wreck-on-deck state that
// blows the parked plane up and removes it, and the wreck shapes.
#include "core/mem.h"
#include "core/wrap.h"
#include "sim/brain_class.h"
#include "sim/brain_exec.h"
#include "sim/death.h"
#include "sim/flight_calls.h"
#include "sim/impact_effects.h"
#include "sim/object_rec.h"
#include "sim/parking.h"
#include "world/flight_services.h"

namespace {

constexpr uint16_t WREC_OBJ_CLASS_GONE = 0x2000;  // class word bit 13
constexpr uint8_t BITS_REMOVED = 0x04;       // +66 and +70 bit 2
constexpr uint8_t END_WRECKED = 1;
constexpr int16_t WREC_SHAPE_EXPLOSION = 28;

uint16_t wrec_scratch(uint16_t p) { return ds_rd16(u16(p + OBJ_BRAIN + BRAIN_SCRATCH)); }
bool wrec_is_player(uint16_t p) { return p == ds_rd16(KV_PLAYER_PLANE); }
void wrec_or8(uint16_t off, uint8_t bits) { ds_wr8(off, u8(ds_rd8(off) | bits)); }
void set_class_gone(uint16_t p) { ds_wr16(u16(p + OBJ_CLASS), ds_rd16(u16(p + OBJ_CLASS)) | WREC_OBJ_CLASS_GONE); }

// Out of the world for good: +66 and +70 bit 2 and +27 bit 0.
void mark_removed(uint16_t p) {
  wrec_or8(u16(p + OBJ_BITS_LAST), BITS_REMOVED);
  wrec_or8(u16(p + OBJ_BITS_NOW), BITS_REMOVED);
  wrec_or8(u16(p + OBJ_FLAGS27), OBJ27_OUT);
}

}  // namespace

int16_t wreck_shape(uint16_t obj) {
  const auto base = s16(ds_rd16(KV_FX_SHAPE_BASE));
  return add16(base, ds_rd8(u16(obj + OBJ_KIND)) == KIND_SHIP ? SHAPE_SHIP_WRECK : SHAPE_PLANE_WRECK);
}

int16_t wreck_update(uint16_t p) {
  const uint16_t timer = u16(wrec_scratch(p) + DEAD_TIMER);
  if (ds_rd32(timer) == 0) return 0;
  if (timer32_dec(timer) != 0) return 0;
  ds_wr16(u16(p + OBJ_DMG_MODEL), 0);
  set_class_gone(p);
  if (wrec_is_player(p)) {
    flight_calls().end_request(END_WRECKED);
    return 0;
  }
  ds_wr32(u16(p + OBJ_ALT), static_cast<uint32_t>(REMOVED_ALT));
  mark_removed(p);
  brain_set_state(u16(p + OBJ_BRAIN), KV_HOLD_LIST_SECOND);
  return 0;
}

int16_t state_wreck_on_deck(uint16_t p) {
  park_on_carrier(p, ds_rd8(u16(p + PLANE_FLIGHT_POS)));
  const uint16_t s = wrec_scratch(p);
  const auto explode = u16(s + WOD_EXPLODE_TIMER);
  const auto remove = u16(s + WOD_REMOVE_TIMER);
  if (ds_rd32(explode) != 0) {
    if (timer32_dec(explode) != 0) return 0;
    wrec_or8(u16(p + OBJ_FLAGS26), OBJ26_OUT);
    if (wrec_is_player(p))
      flight_calls().end_request(END_WRECKED);
    else if (p == flight_calls().view_outside_target())
      ds_wr8(KV_VIEW_LOST, 1);
    ds_wr32(remove, static_cast<uint32_t>(DEAD_LIFE));
    explosion_spawn(u16(p + OBJ_POS), 0, add16(s16(ds_rd16(KV_FX_SHAPE_BASE)), WREC_SHAPE_EXPLOSION));
    set_class_gone(p);
  } else if (ds_rd32(remove) != 0) {
    if (timer32_dec(remove) == 0) mark_removed(p);
  }
  return 0;
}
