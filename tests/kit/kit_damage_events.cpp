#include "kit/kit_damage_events.h"

#include "sim/ordnance.h"

namespace kit {

void plant_damage_queue(SynthFlight& f, uint16_t n) {
  ds_wr16(KV_DMG_EVENTS, f.plant(std::vector<uint8_t>(static_cast<size_t>(DMG_EVENT_SIZE) * n, 0)));
  ds_wr16(KV_DMG_USED, 0);
  ds_wr16(KV_DMG_CAPACITY, n);
}

std::vector<DamageEventSeen> damage_events() {
  std::vector<DamageEventSeen> r;
  const uint16_t events = ds_rd16(KV_DMG_EVENTS);
  const auto used = static_cast<int16_t>(ds_rd16(KV_DMG_USED));
  for (int16_t i = 0; i < used; ++i) {
    const auto e = static_cast<uint16_t>(events + DMG_EVENT_SIZE * i);
    r.push_back({ds_rd32(static_cast<uint16_t>(e + DMG_ITEM)), ds_rd16(static_cast<uint16_t>(e + DMG_OBJECT)),
                 static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(e + DMG_AMOUNT)))});
  }
  return r;
}

}  // namespace kit
