// Repeating warnings (advice and damage): a 10-byte record kept by its owner
// shows its string-pool message at its priority whenever the simulation
// time reaches the record's next show time, then again an interval later.
#include "core/mem.h"
#include "flight/messages.h"
#include "flight/str_pool.h"
#include "sim/flight_calls.h"

void warn_init(uint16_t record, int16_t group, int16_t index, int16_t priority) {
  ds_wr32(static_cast<uint16_t>(record + WARN_NEXT), ds_rd32(KV_MSG_SIM_TIME));
  ds_wr16(static_cast<uint16_t>(record + WARN_GROUP), static_cast<uint16_t>(group));
  ds_wr16(static_cast<uint16_t>(record + WARN_INDEX), static_cast<uint16_t>(index));
  ds_wr16(static_cast<uint16_t>(record + WARN_PRIO), static_cast<uint16_t>(priority));
}

void warn_tick(uint16_t record) {
  const uint32_t now = ds_rd32(KV_MSG_SIM_TIME);
  if (now < ds_rd32(static_cast<uint16_t>(record + WARN_NEXT))) return;
  ds_wr32(static_cast<uint16_t>(record + WARN_NEXT), now + WARN_INTERVAL);
  const auto rd = [record](uint16_t f) { return static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(record + f))); };
  msg_show(str(rd(WARN_GROUP), rd(WARN_INDEX)), rd(WARN_PRIO), 0);
}

namespace {
// The simulation's warnings are these.
[[maybe_unused]] const bool warn_g_registered = (flight_calls_default_warn(&warn_init, &warn_tick), true);
}  // namespace
