// What the simulation calls of the flight program's shell for radio calls,
// the end of the flight, repeating warnings, the outside view, the
// recorder's frame and the add-on module. The flight program registers
// the routines it has built (the end request, repeating warnings, the
// outside view's target, the recorder's frame, the add-on flag); until then
// the defaults do nothing (the outside view watches nothing), the
// recorder's frame stops the game as not ported and the add-on word is read
// where the flight program keeps it. The simulation reaches them through
// one table, which tests replace with recorders and flight_calls_reset
// puts back.
#pragma once

#include <cstdint>

struct flight_calls_t {
  // Queues radio message index of group 7 with the near 24-byte record;
  // flag set by the wingman orders.
  void (*radio_queue7)(int16_t index, uint16_t record, int16_t flag);
  // Shows radio message index of group 5 with the near 24-byte record at
  // once (flag 0) or queues it.
  void (*radio_queue5)(int16_t index, uint16_t record, int16_t flag);
  // Asks the flight loop to end the flight (the first request wins).
  void (*end_request)(uint8_t reason);
  // A repeating warning in the near 10-byte record: message (group, index)
  // shown at priority each time its interval has passed ...
  void (*warn_init)(uint16_t record, int16_t group, int16_t index, int16_t priority);
  // ... and its tick.
  void (*warn_tick)(uint16_t record);
  // The object the current outside camera watches, 0 in cockpit views.
  uint16_t (*view_outside_target)();
  // The recording's current frame number (the tape's while one plays).
  int32_t (*vcr_frame)();
  // Nonzero when the add-on module is present.
  int16_t (*addon1_flag)();
};

// The add-on module word of the flight program's data segment.
inline constexpr uint16_t KV_ADDON1_USED = 0x51EC;

// The table in use; the defaults after flight_calls_reset.
flight_calls_t& flight_calls();
void flight_calls_reset();
// The flight program's add-on flag routine becomes the default (its folder
// registers it from a static initialiser; until then the word is read here).
void flight_calls_default_addon1(int16_t (*fn)());
// The recorder's frame number of the flight program becomes the default
// in the same way (until then it stops as not ported).
void flight_calls_default_vcr_frame(int32_t (*fn)());
// The shell's outside-view target becomes the default in the same way
// (until then nothing is watched).
void flight_calls_default_view_outside_target(uint16_t (*fn)());
// The flight program's repeating warnings become the defaults in the same
// way (until then they do nothing).
void flight_calls_default_warn(void (*init)(uint16_t, int16_t, int16_t, int16_t), void (*tick)(uint16_t));
// The flight program's end request becomes the default in the same way
// (until then a request does nothing).
void flight_calls_default_end_request(void (*fn)(uint8_t));
// The flight program's radio calls become the defaults in the same way
// (until then they do nothing).
void flight_calls_default_radio(void (*queue7)(int16_t, uint16_t, int16_t), void (*queue5)(int16_t, uint16_t, int16_t));
