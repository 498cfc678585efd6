// Alerts of the computer pilots.
#include "sim/alert.h"

#include <initializer_list>

#include "core/mem.h"
#include "sim/fields.h"
#include "sim/object_rec.h"

using namespace fields;

namespace {


// Lockout countdown of alert level 7, 8 or 9.
uint16_t lockout_of(uint16_t obj, int16_t level) { return at(obj, static_cast<uint16_t>(OBJ_LOCKOUT7 + (level - 7))); }

}  // namespace

// The lockout cases are settled before the level is compared. Types 10..12 set a lockout and end
// there, and types 7..9 end there while their own lockout byte is nonzero. The last-alert cells
// are written first, so they also record alerts that change nothing else.
void alert_raise(uint16_t obj, int16_t type, int16_t threat, int16_t countdown) {
  ds_wr16(KV_LAST_ALERT_OBJ, static_cast<uint16_t>(obj));
  ds_wr8(KV_LAST_ALERT_TYPE, static_cast<uint8_t>(type));
  const auto level = static_cast<int8_t>(ds_rd8(at(obj, OBJ_ALERT)));
  bool ends = false;
  if (type >= 10 && type <= 12) {
    // Type 10 belongs to level 7, type 11 to 8 and type 12 to 9. A current level of exactly that
    // number is dropped at once, while its count and threat stay as they were.
    ds_wr8(lockout_of(obj, static_cast<int16_t>(type - 3)), ALERT_PASSES);
    if (level == type - 3) ds_wr8(at(obj, OBJ_ALERT), 0);
    ends = true;
  } else if (type >= 7 && type <= 9) {
    ends = ds_rd8(lockout_of(obj, type)) != 0;
  }
  if (ends) {
    if (static_cast<int8_t>(ds_rd8(at(obj, OBJ_ALERT))) < 0) {
      ds_wr8(at(obj, OBJ_ALERT), 0);
      ds_wr8(at(obj, OBJ_ALERT_COUNT), ALERT_PASSES);
    }
    return;
  }
  if (type <= level) return;
  ds_wr8(at(obj, OBJ_ALERT), static_cast<uint8_t>(type));
  // Types 2..4 raise the level but leave the earlier threat word standing.
  if (type == 1 || (type >= 5 && type <= 9)) ds_wr16(at(obj, OBJ_THREAT), static_cast<uint16_t>(threat));
  ds_wr8(at(obj, OBJ_ALERT_COUNT), type == 9 ? static_cast<uint8_t>(countdown) : ALERT_PASSES);
}

void alert_tick(uint16_t obj) {
  // A count of 2 survives one tick as 1 and the next tick clears the level. The threat word is
  // left alone.
  const auto left = static_cast<int8_t>(ds_rd8(at(obj, OBJ_ALERT_COUNT)) - 1);
  if (left <= 0) {
    ds_wr8(at(obj, OBJ_ALERT), 0);
    ds_wr8(at(obj, OBJ_ALERT_COUNT), 0);
  } else {
    ds_wr8(at(obj, OBJ_ALERT_COUNT), static_cast<uint8_t>(left));
  }
  for (uint16_t f : {OBJ_LOCKOUT7, OBJ_LOCKOUT8, OBJ_LOCKOUT9}) {
    const auto v = static_cast<int8_t>(ds_rd8(at(obj, f)) - 1);
    ds_wr8(at(obj, f), static_cast<uint8_t>(v < 0 ? 0 : v));
  }
}

void alert_clear(uint16_t obj) {
  for (uint16_t i = 0; i < ALERT_BLOCK_BYTES; ++i) ds_wr8(at(obj, static_cast<uint16_t>(OBJ_ALERT + i)), 0);
}

int32_t alert_get(uint16_t obj) {
  const auto level = static_cast<int8_t>(ds_rd8(at(obj, OBJ_ALERT)));
  // The level goes through unsigned before the shift so that a negative one shifts cleanly: level
  // 7 with threat 0123h gives 00070123h.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int32_t>(level)) << 16 | ds_rd16(at(obj, OBJ_THREAT)));
}
