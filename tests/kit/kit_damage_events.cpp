/*
 * Keeps the damage-event queue through its data-segment words: the near address of an array of
 * fixed-size records, a used count and a capacity. plant_damage_queue must run first, because
 * queue_damage_event appends at the used count and damage_events walks the same records from index
 * 0.
 */
#include "kit/kit_damage_events.h"

#include "sim/ordnance.h"

namespace kit {

void plant_damage_queue(SynthFlight& f, uint16_t n) {
  ds_wr16(KV_DMG_EVENTS, f.plant(std::vector<uint8_t>(static_cast<size_t>(DMG_EVENT_SIZE) * n, 0)));
  ds_wr16(KV_DMG_USED, 0);
  ds_wr16(KV_DMG_CAPACITY, n);
}

void queue_damage_event(far_ptr item, uint16_t object, int16_t amount) {
  const auto used = static_cast<int16_t>(ds_rd16(KV_DMG_USED));
  // Both words are compared as signed numbers, so a capacity of 0, or one of 8000h and above,
  // leaves no room and the event is dropped silently.
  if (used >= static_cast<int16_t>(ds_rd16(KV_DMG_CAPACITY))) return;
  const auto e = static_cast<uint16_t>(ds_rd16(KV_DMG_EVENTS) + DMG_EVENT_SIZE * used);
  ds_wr32(static_cast<uint16_t>(e + DMG_ITEM), item);
  ds_wr16(static_cast<uint16_t>(e + DMG_OBJECT), object);
  ds_wr16(static_cast<uint16_t>(e + DMG_AMOUNT), static_cast<uint16_t>(amount));
  ds_wr16(KV_DMG_USED, static_cast<uint16_t>(used + 1));
}

far_ptr plant_damage_item(SynthFlight& f, uint16_t class_word, uint16_t owner, std::array<int32_t, 3> pos) {
  const uint16_t item = f.plant(std::vector<uint8_t>(ORD_SIZE, 0));
  ds_wr16(static_cast<uint16_t>(item + ORD_CLASS), class_word);
  ds_wr16(static_cast<uint16_t>(item + ORD_OWNER), owner);
  // The three 32-bit coordinates lie 4 bytes apart, so pos[2] lands at ORD_POS + 8.
  for (uint16_t k = 0; k < 3; ++k) ds_wr32(static_cast<uint16_t>(item + ORD_POS + 4 * k), static_cast<uint32_t>(pos[k]));
  return make_far(cur_dgroup, item);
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
