/*
 * Turns an effect table into its file bytes, each range low byte first, and supplies a default
 * table of SX_TYPES rows.
 */
#include "kit/kit_sx_table.h"

#include "sound/sx_manager.h"

namespace kit {

Bytes sx_table_file(const SxTable& t) {
  Bytes b;
  for (size_t i = 0; i < t.rows.size(); ++i) {
    // The rows set the count: three rows with one range r write r, 0, 0, and surplus ranges are
    // dropped.
    const auto r = static_cast<uint16_t>(i < t.ranges.size() ? t.ranges[i] : 0);
    b.push_back(static_cast<uint8_t>(r));
    b.push_back(static_cast<uint8_t>(r >> 8));
  }
  for (const SxRow& r : t.rows)
    b.insert(b.end(), {r.continuous, r.prio_own, r.prio_other, r.substitute, r.unused, r.cost1, r.cost2, r.hold});
  b.insert(b.end(), t.tail.begin(), t.tail.end());
  return b;
}

SxTable sx_table_38() {
  SxTable t;
  t.rows.resize(SX_TYPES);
  t.ranges.assign(SX_TYPES, 0);
  return t;
}

}  // namespace kit
