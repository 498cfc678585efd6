// Kit for the carrier landing guidance.
#include "kit/kit_carrier.h"

#include "kit/kit_bytes.h"

#include <vector>

#include "sim/fmd_rec.h"
#include "sim/landing_guidance.h"
#include "sim/object_rec.h"
#include "sim/type_data.h"
#include "world/orient.h"

namespace kit {

namespace {
// Plants a block of n zero bytes and returns its near offset, so a field the kit doesn't set reads
// as 0.
uint16_t zeros(SynthFlight& f, size_t n) { return f.plant(std::vector<uint8_t>(n, 0)); }
void w16(uint16_t off, int16_t v) { ds_wr16(off, static_cast<uint16_t>(v)); }
}  // namespace

CarrierWorld::CarrierWorld(SynthFlight& f, const DeckSpec& d) {
  plane_ = zeros(f, PLANE_SIZE + 1);
  carrier_ = zeros(f, SHIP_SIZE);
  flight_ = zeros(f, FLT_SIZE);
  ds_wr8(near_at(carrier_, OBJ_KIND), KIND_SHIP);
  ds_wr8(near_at(carrier_, OBJ_TYPE), 1);
  const uint16_t orient = zeros(f, ORIENT_SIZE);
  // The carrier's angles stay zero, which keeps its axes equal to the world's.
  ds_wr16(near_at(orient, ORIENT_ANGLES), near_at(carrier_, OBJ_ANGLES));
  ds_wr16(near_at(carrier_, OBJ_ORIENT), orient);
  const uint16_t rec = zeros(f, SHIP_TYPE_REC_SIZE);
  w16(near_at(rec, SHIP_DECK_HEIGHT), d.height);
  w16(near_at(rec, SHIP_DECK_START), d.start);
  w16(near_at(rec, SHIP_DECK_LENGTH), d.length);
  w16(near_at(rec, SHIP_DECK_WIDTH), d.width);
  const uint16_t table = zeros(f, 2);
  ds_wr16(table, rec);
  ds_wr16(KV_SHIP_RECS, table);
  // Ship type 1 leads to slot 0, slot 0 of the table to rec. The table holds a single word, so no
  // other slot may be used.
  ds_wr8(near_at(KV_SHIP_SLOT, 1), 0);
  ds_wr8(near_at(flight_, FLT_BASE_KIND), 1);
  ds_wr16(near_at(flight_, FLT_BASE), carrier_);
  ds_wr16(near_at(plane_, OBJ_FLIGHT), flight_);
  // The block ends right after the gear height word.
  const uint16_t fmd = zeros(f, FMD_GEAR_HEIGHT + 2);
  w16(near_at(fmd, FMD_GEAR_HEIGHT), d.gear);
  ds_wr16(near_at(plane_, PLANE_FM + FM_FMD), fmd);
  ds_wr16(KV_PLAYER_PLANE, plane_);
  // Cleared so that signals from an earlier approach don't carry over.
  for (uint16_t v : {KV_LSO_WAVEOFF, KV_LSO_CLEAR, KV_LSO_SIGNAL, KV_LSO_SHOWN}) ds_wr16(v, 0);
}

void CarrierWorld::put(V3 pos, int16_t heading, int16_t v) const {
  // The carrier sits unturned at the origin, so carrier-axes coordinates serve directly as world
  // coordinates.
  put_lvec(near_at(plane_, OBJ_POS), pos);
  w16(near_at(plane_, OBJ_HEADING), heading);
  // The offset of 2 selects the second velocity component, the forward one.
  w16(near_at(plane_, PLANE_FM + FM_BODY_VEL + 2), v);
}

}  // namespace kit
