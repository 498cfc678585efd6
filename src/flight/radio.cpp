// Radio messages shown at once or held in the two radio slots: a queued
// message waits RADIO_QUEUE_DELAY frame-step units so that a call and its
// answer follow each other; when both slots are busy the one closest to its
// time is shown at once and takes the new message. The slots keep a copy of
// the placeholder record and of its text, so callers may release theirs.
#include "flight/radio.h"

#include <initializer_list>

#include "core/wrap.h"
#include "flight/messages.h"
#include "flight/str_pool.h"
#include "sim/fields.h"
#include "sim/flight_calls.h"
#include "sim/object_rec.h"
#include "sim/targets.h"
#include "world/flight_services.h"

using namespace fields;

namespace {

// The text of (group, index) in a near 150-byte buffer of the caller's
// stack, at most RADIO_TEXT_MAX characters.
uint16_t radio_pool_copy(int16_t group, int16_t index) {
  const uint16_t buf = stk_alloc(RADIO_TEXT_BYTES);
  const far_ptr s = str(group, index);
  uint16_t n = 0;
  for (; n < RADIO_TEXT_MAX; ++n) {
    const uint8_t c = far_rd8(far_add(s, n));
    if (c == 0) break;
    ds_wr8(at(buf, n), c);
  }
  ds_wr8(at(buf, n), 0);
  return buf;
}

// Expands and shows the slot's message.
void radio_slot_send(uint16_t slot) {
  const uint16_t rec = ds_rd8(at(slot, RSLOT_HAS_REC)) != 0 ? at(slot, RSLOT_REC) : uint16_t{0};
  radio_show(ds_rd8(at(slot, RSLOT_GROUP)), rd(slot, RSLOT_INDEX), rec);
}

}  // namespace

void radio_init() {
  // From program start on, the simulation's radio calls come here.
  flight_calls_default_radio(&radio_queue7, &radio_queue5);
  ds_wr8(KV_RADIO_ESC, far_rd8(str(RSTR_GROUP5, RSTR_ESC)));
  ds_wr8(KV_RADIO_QUOTE, far_rd8(str(RSTR_GROUP5, RSTR_QUOTE)));
}

void radio_show(int16_t group, int16_t index, uint16_t record) {
  const StackMark mark;
  const uint16_t text = radio_pool_copy(group, index);
  radio_expand_all(text, record);
  msg_show(make_far(cur_dgroup, text), RADIO_PRIORITY, 0);
}

void radio_queue(int16_t group, int16_t index, uint16_t record, int16_t queue) {
  if (queue == 0) {
    radio_show(group, index, record);
    return;
  }
  uint16_t slot = KV_RADIO_SLOT_A;
  if (rd(KV_RADIO_SLOT_A, RSLOT_DELAY) != 0) {
    if (rd(KV_RADIO_SLOT_B, RSLOT_DELAY) == 0) {
      slot = KV_RADIO_SLOT_B;
    } else {
      // Both busy: the one closer to its time goes out now.
      if (rd(KV_RADIO_SLOT_B, RSLOT_DELAY) < rd(KV_RADIO_SLOT_A, RSLOT_DELAY)) slot = KV_RADIO_SLOT_B;
      radio_slot_send(slot);
    }
  }
  wr(slot, RSLOT_INDEX, index);
  wr(slot, RSLOT_DELAY, RADIO_QUEUE_DELAY);
  ds_wr8(at(slot, RSLOT_GROUP), u8(static_cast<uint16_t>(group)));
  ds_wr8(at(slot, RSLOT_HAS_REC), record != 0 ? 1 : 0);
  if (record == 0) return;
  for (uint16_t i = 0; i < RREC_COPIED; ++i) ds_wr8(at(slot, RSLOT_REC + i), ds_rd8(at(record, i)));
  // The text travels with the slot, cut to the slot's buffer; a record
  // without a text keeps none.
  const far_ptr text = ds_rd32(at(record, RREC_TEXT));
  ds_wr8(at(slot, RSLOT_TEXT), 0);
  if (text == 0) return;
  uint16_t n = 0;
  for (; n + 1u < RSLOT_TEXT_BYTES; ++n) {
    const uint8_t c = far_rd8(far_add(text, n));
    if (c == 0) break;
    ds_wr8(at(slot, RSLOT_TEXT + n), c);
  }
  ds_wr8(at(slot, RSLOT_TEXT + n), 0);
  ds_wr32(at(slot, RSLOT_REC + RREC_TEXT), make_far(cur_dgroup, at(slot, RSLOT_TEXT)));
}

void radio_queue5(int16_t index, uint16_t record, int16_t queue) { radio_queue(RSTR_GROUP5, index, record, queue); }

void radio_queue7(int16_t index, uint16_t record, int16_t queue) {
  if (plane_is_down(ds_rd16(KV_PLAYER_PLANE)) != 0) return;
  radio_queue(RSTR_GROUP7, index, record, queue);
}

void radio_tick() {
  for (const uint16_t slot : {KV_RADIO_SLOT_A, KV_RADIO_SLOT_B}) {
    if (rd(slot, RSLOT_DELAY) == 0) continue;
    if (timer16_dec(at(slot, RSLOT_DELAY)) <= 0) {
      wr(slot, RSLOT_DELAY, 0);
      radio_slot_send(slot);
    }
  }
}
