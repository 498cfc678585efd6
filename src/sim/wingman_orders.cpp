// Wingman orders: the queries of the module.
#include "sim/wingman_orders.h"

#include "core/mem.h"
#include "core/wrap.h"
#include "sim/object_rec.h"
#include "sim/type_data.h"

int16_t aspect_to(uint16_t a, uint16_t b) {
  const uint16_t a_heading = ds_rd16(u16(a + OBJ_HEADING));
  const uint16_t a_bearing = ds_rd16(u16(a + PLANE_TGT_BEARING));
  return s16(ds_rd16(u16(b + OBJ_HEADING)) - (a_heading + a_bearing) - 0x8000u);
}

int16_t ship_priority(uint16_t ship) {
  const uint8_t slot = ds_rd8(u16(KV_SHIP_SLOT + ds_rd8(u16(ship + OBJ_TYPE))));
  const uint16_t rec = ds_rd16(u16(ds_rd16(KV_SHIP_RECS) + 2u * slot));
  return s16(ds_rd16(u16(KV_SHIP_PRIORITIES + 2u * ds_rd8(u16(rec + SHIP_TYPE_CLASS)))));
}

int16_t player_orders_active() { return s16(ds_rd16(KV_PLAYER_ORDERS)); }
