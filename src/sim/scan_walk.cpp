// The mission scan's walk.
#include "sim/scan_walk.h"

#include <initializer_list>

#include "core/host/host.h"
#include "sim/bombs.h"
#include "sim/fields.h"
#include "sim/object_rec.h"
#include "sim/scenario_scan.h"
#include "sim/script_rec.h"
#include "sim/script_reader.h"

using namespace fields;

namespace {


void sw_add16(uint16_t var, int16_t v) { ds_wr16(var, static_cast<uint16_t>(ds_rd16(var) + v)); }

constexpr uint8_t SW_PLAYER_SLOT = ',';

// The used word of a type += 1; true on its first use.
bool use(uint16_t table, uint8_t type) {
  const uint16_t w = at(table, 2u * type);
  const bool first = ds_rd16(w) == 0;
  sw_add16(w, 1);
  return first;
}

// A loaded station whose kind names no bomb type of the loaded table is
// refused: the release would read its row past the table. Aircraft
// records take the group's station for a negative kind.
void check_stores(uint16_t buf, uint16_t stores, const char* what, uint16_t record, bool negative_is_default) {
  if (ds_rd16(KV_BOMB_TABLE) == 0) return;
  for (uint16_t k = 0; k < 3; ++k) {
    const uint8_t kind = ds_rd8(at(buf, stores + 2u * k));
    if (ds_rd8(at(buf, stores + 2u * k + 1)) == 0 || (negative_is_default && kind >= 0x80)) continue;
    if (kind >= bomb_count())
      host_fatal("scenario_scan: SCRIPT.DAT: %s record %u, +%u store kind: %u at or beyond the %u bomb types", what,
                 record, stores + 2u * k, kind, bomb_count());
  }
}

}  // namespace

void scan_results_clear() {
  for (uint32_t a = KV_SCAN_CLEAR_FIRST; a <= KV_SCAN_CLEAR_LAST; ++a) ds_wr8(static_cast<uint16_t>(a), 0);
  for (uint16_t i = 0; i < 90; ++i) ds_wr8(at(KV_MISSION_HEADER, i), 0);
  for (uint16_t i = 0; i < 8; ++i) ds_wr8(at(KV_MSG_OFFSETS, i), 0);
  for (uint16_t i = 0; i < 8; ++i) ds_wr8(at(KV_GROUP_KIND_COUNTS, i), 0);
  for (uint16_t v : {KV_FLIGHT_COUNT, KV_PLACE_COUNT, KV_TYPE3_COUNT, KV_SHIP_GROUP_COUNT, KV_SHIP_COUNT,
                     KV_PLANE_COUNT, KV_OBJECT_COUNT})
    ds_wr16(v, 0);
}

int16_t scan_walk(far_ptr script, uint16_t length, uint16_t flags, uint16_t places, uint16_t buf, int16_t* distinct) {
  ds_wr16(KV_SCRIPT_BYTES, static_cast<uint16_t>(length - 2));
  ds_wr32(KV_SCRIPT_FIRST, make_far(far_seg(script), static_cast<uint16_t>(far_off(script) + 2)));
  script_rewind();
  int16_t player = -1;
  int16_t kinds = 0;
  for (;;) {
    const auto section_count_before = static_cast<int16_t>(ds_rd16(KV_SECTION_LEFT));
    const int16_t type = script_next(buf);
    if (type < 0) break;
    const bool first_of_section = section_count_before <= 0;
    switch (type) {
      case SEC_HEADER: rd_read(KV_MISSION_HEADER, SCR_HEADER_SIZE); break;
      case SEC_AIRCRAFT: {
        if (rd_read(buf, SCR_AC_SIZE) == 0) break;
        check_stores(buf, SCR_AC_STORES, "aircraft", ds_rd16(KV_PLANE_COUNT), true);
        const uint8_t t = ds_rd8(at(buf, SCR_AC_TYPE));
        if (use(KV_AIRCRAFT_SHAPES, t)) ++kinds;
        // Read unsigned: slots 128..193 are flags of the array, not bytes
        // before it (the script check keeps the slot below 194).
        const uint8_t slot = ds_rd8(at(buf, SCR_AC_PILOT));
        ds_wr8(at(flags, slot), 1);
        if (slot == SW_PLAYER_SLOT) {
          player = t;
          ds_wr16(KV_PLAYER_RANK, static_cast<uint16_t>(int16_t{static_cast<int8_t>(ds_rd8(at(buf, SCR_AC_RANK)))}));
        }
        sw_add16(KV_PLANE_COUNT, 1);
        break;
      }
      case SEC_SHIP:
        if (rd_read(buf, SCR_SHIP_SIZE) == 0) break;
        if (use(KV_SHIP_SHAPES, ds_rd8(at(buf, SCR_SHIP_TYPE)))) ++kinds;
        sw_add16(KV_SHIP_COUNT, 1);
        break;
      case SEC_3:
        // Stepped over by its record size in the image's table (6 bytes in
        // the script's format), as world building and the shell's ready-made
        // loader step over it, rather than taking no bytes: consuming
        // nothing would read the record's bytes as the next section's
        // header. Ready-made missions, which the shell copies unchanged as
        // the script, may hold such records.
        script_skip_record();
        sw_add16(KV_TYPE3_COUNT, 1);
        break;
      case SEC_PLACE: {
        if (rd_read(buf, SCR_PLACE_SIZE) == 0) break;
        const uint16_t n = ds_rd16(KV_PLACE_COUNT);
        sw_add16(KV_PLACE_COUNT, 1);
        const uint16_t p = at(places, PLACE_POINT_BYTES * n);
        ds_wr32(p, ds_rd32(at(buf, SCR_PLACE_X)));
        ds_wr32(at(p, 4), ds_rd32(at(buf, SCR_PLACE_Y)));
        ds_wr32(at(p, 8), 0);
        break;
      }
      case SEC_GROUP: {
        if (rd_read(buf, SCR_GROUP_SIZE) == 0) break;
        check_stores(buf, SCR_GRP_STORES, "group", ds_rd16(KV_FLIGHT_COUNT), false);
        sw_add16(KV_FLIGHT_COUNT, 1);
        const uint8_t kind = ds_rd8(at(buf, SCR_GRP_KIND));
        sw_add16(at(KV_GROUP_KIND_COUNTS, 2u * kind), 1);
        if (kind == 1) {
          sw_add16(KV_SHIP_GROUP_COUNT, 1);
          // Ship type 0, the groups' leads: marked used, not counted as a
          // distinct type (it gets no shape table, and the distinct count
          // sizes the type slots that scenario_unload frees). The shell's
          // ready-made loader counts 5042h by the same rule
          // (lm_mission_load).
          sw_add16(KV_SHIP_SHAPES, 1);
        }
        break;
      }
      case SEC_WAYPOINT: {
        if (rd_read(buf, SCR_WP_HEAD) == 0) break;
        const bool point = ds_rd8(buf) == 0;
        script_advance(point ? SCR_WP_POINT : SCR_WP_REF);
        sw_add16(KV_WAYPOINT_BYTES, point ? 14 : 8);
        sw_add16(KV_WAYPOINT_COUNT, 1);
        break;
      }
      case SEC_MSG_OFFSETS:
      case SEC_MSG_TEXTS:
        if (first_of_section) ds_wr32(type == SEC_MSG_OFFSETS ? KV_MSG_OFFSETS : KV_MSG_TEXTS, ds_rd32(KV_READ_CURSOR));
        script_skip_record();
        break;
      default:
        // Type 6, which no writer makes, is stepped over by its size in the
        // image's table too rather than taking no bytes, so that its
        // records are not read as section headers. Types above 9 have no
        // entry in the table: the script check refuses them before the walk.
        script_skip_record();
        break;
    }
  }
  *distinct = kinds;
  return player;
}
