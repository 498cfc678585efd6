// The end of the flight: the requests that end it (the first one wins),
// the danger tests that choose the end prompt's warning, and the end
// prompt itself, an alert whose texts, buttons and codes follow the
// flight's situation and whose answers the flight loop acts on.
#include "core/mem.h"
#include "flight/alerts.h"
#include "flight/dialog_engine.h"
#include "flight/flight_loop.h"
#include "flight/kv_seam.h"
#include "sim/flight_calls.h"

namespace {

inline uint16_t endp_at(uint16_t base, uint16_t off) { return static_cast<uint16_t>(base + off); }

// The plane's altitude is low and its nose well down.
bool endp_low_and_diving(uint16_t obj) {
  return static_cast<int32_t>(ds_rd32(endp_at(obj, END_PLANE_ALT))) < END_LOW_ALT &&
         static_cast<int16_t>(ds_rd16(endp_at(obj, END_PLANE_PITCH))) < END_DIVE_PITCH;
}

// A near list of button ids closed by -1, on the data-segment stack.
uint16_t endp_buttons(int16_t first, int16_t second) {
  const uint16_t list = stk_alloc(6);
  ds_wr16(list, static_cast<uint16_t>(first));
  ds_wr16(endp_at(list, 2), static_cast<uint16_t>(second));
  ds_wr16(endp_at(list, 4), 0xFFFF);
  return list;
}

// The prompt's poll: commands 10, Esc, 12 and 16 answer; others are
// ignored. The picture is redrawn behind it.
int16_t endp_run() {
  int16_t answer = 0;
  while (answer == 0) {
    switch (dlg_poll()) {
      case END_CMD_10: answer = END_ANSWER_10; break;
      case DLG_ESC: answer = END_ANSWER_ESC; break;
      case END_CMD_12: answer = END_ANSWER_12; break;
      case END_CMD_16: answer = END_ANSWER_16; break;
      default: break;
    }
  }
  kv_seam().redraw_all();
  return answer;
}

// The simulation's end requests reach end_request.
[[maybe_unused]] const bool endp_registered = (flight_calls_default_end_request(&end_request), true);

}  // namespace

void end_request(uint8_t reason) {
  if (ds_rd8(KV_END_STATE) == 0) ds_wr8(KV_END_STATE, reason);
}

void end_reset() { ds_wr8(KV_END_STATE, 0); }

void end_init() {}

int16_t in_contact(uint16_t obj) { return (ds_rd8(endp_at(obj, END_OBJ_FLAGS31)) & 0x01) != 0 ? 1 : 0; }

int16_t low_and_diving(uint16_t obj) { return endp_low_and_diving(obj) ? 1 : 0; }

int16_t object_lost(uint16_t obj) {
  if (ds_rd8(endp_at(obj, END_OBJ_KIND)) != 0) return (ds_rd8(endp_at(obj, END_OBJ_FLAGS27)) & 0x02) != 0 ? 1 : 0;
  return kv_seam().plane_is_down(obj);
}

int16_t plane_in_trouble(uint16_t plane) {
  if (ds_rd8(KV_END_REALISM_CRASH) == 0) return 0;
  if ((ds_rd8(endp_at(plane, END_PLANE_FM_FLAGS)) & 0x10) != 0) return 1;
  for (uint16_t i = 0; i < END_DAMAGE_BYTES; ++i)
    if (ds_rd8(endp_at(KV_END_DAMAGE, i)) != 0) return 1;
  if ((ds_rd8(endp_at(plane, END_OBJ_FLAGS26)) & 0x40) != 0) return 1;
  // One engine: the player's plane's power (the program reads the player
  // here, whatever plane it was given); two: the mean of both.
  const uint16_t fmd = ds_rd16(endp_at(plane, END_PLANE_FMD));
  int16_t v = 0;
  if (static_cast<int16_t>(ds_rd16(endp_at(fmd, END_FMD_ENGINES))) < 2) {
    v = static_cast<int16_t>(ds_rd16(endp_at(ds_rd16(KV_END_PLAYER), END_PLANE_POWER_1)));
  } else {
    const int32_t sum = static_cast<int16_t>(ds_rd16(endp_at(plane, END_PLANE_POWER_1))) +
                        static_cast<int16_t>(ds_rd16(endp_at(plane, END_PLANE_POWER_2)));
    v = static_cast<int16_t>(static_cast<int16_t>(sum) >> 1);
  }
  return v < END_LOW_POWER ? 1 : 0;
}

int16_t end_danger(uint16_t plane) {
  if (ds_rd8(KV_END_STATE) == END_CARRIER) return 0;
  if (ds_rd8(KV_END_REALISM_CRASH) != 0 && kv_seam().plane_in_trouble(plane) != 0) return KV_END_DANGER_TROUBLE;
  if (in_contact(plane) != 0) return KV_END_DANGER_CONTACT;
  if (endp_low_and_diving(plane)) return KV_END_DANGER_LOW;
  if (ds_rd8(KV_END_REALISM_FUEL) != 0)
    return kv_seam().can_reach_home(plane) == 0 ? static_cast<int16_t>(KV_END_DANGER_FUEL) : 0;
  return 0;
}

int16_t end_alert(uint16_t texts, uint16_t buttons, uint16_t codes) {
  dlg_activate(ALERT_ITEMS, alert_build(texts, buttons, codes));
  kv_seam().dlg_force_redraw();
  return endp_run();
}

int16_t end_prompt() {
  StackMark mark;
  const uint8_t state = ds_rd8(KV_END_STATE);
  uint16_t text_ids = KV_END_TEXTS_DEFAULT, codes = KV_END_CODES_DEFAULT, buttons = 0;
  if (state == END_CARRIER || state == END_HOME) {
    buttons = endp_buttons(END_BUTTON_186, -1);
    text_ids = KV_END_TEXTS_LANDED;
    codes = KV_END_CODES_LANDED;
  } else if (ds_rd8(KV_END_MISSION_KIND) == END_MISSION_KIND_ROUTES) {
    buttons = endp_buttons(END_BUTTON_END, END_BUTTON_186);
    text_ids = KV_END_TEXTS_KIND5;
  } else if (const int16_t t = kv_seam().end_danger(ds_rd16(KV_END_PLAYER)); t != 0) {
    buttons = endp_buttons(END_BUTTON_END, END_BUTTON_187);
    text_ids = static_cast<uint16_t>(t);
  } else if (ds_rd8(KV_END_PLAYER_DONE) != 0) {
    buttons = endp_buttons(END_BUTTON_END, END_BUTTON_186);
    text_ids = KV_END_TEXTS_DONE;
    codes = KV_END_CODES_DONE;
  } else {
    buttons = endp_buttons(END_BUTTON_END, END_BUTTON_187);
  }
  const uint16_t text_list = stk_alloc(END_LIST_BYTES);
  const uint16_t button_list = stk_alloc(END_LIST_BYTES);
  str_list(text_list, text_ids, list_room(END_LIST_BYTES));
  str_list(button_list, buttons, list_room(END_LIST_BYTES));
  return end_alert(text_list, button_list, codes);
}
