// Kit for the flight shell's calls from the simulation (sim/flight_calls.h):
// a recorder that takes the table's place for one test and keeps every
// call with its arguments, in order. The outside view watches the object
// the test sets (0 at first); the recorder's frame and the add-on flag are
// the test's values too.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/flight_calls.h"

namespace kit {

enum class FlightCallKind { RadioQueue7, RadioQueue5, EndRequest, WarnInit, WarnTick, ViewOutsideTarget };

// One call; args in the order of the call's parameters (widened to 32 bits).
struct FlightCall {
  FlightCallKind kind;
  std::vector<int64_t> args;
  // radio_queue5/7: the 24 record bytes at the time of the call.
  std::vector<uint8_t> record;
};

// Installs recorders for every entry; the destructor puts the defaults back.
class FlightRecorder {
 public:
  FlightRecorder();
  ~FlightRecorder();
  FlightRecorder(const FlightRecorder&) = delete;
  FlightRecorder& operator=(const FlightRecorder&) = delete;
  const std::vector<FlightCall>& calls() const;
  // The calls of one kind, in order.
  std::vector<FlightCall> of(FlightCallKind kind) const;
  void clear();
  // What view_outside_target answers from now on.
  void set_outside_target(uint16_t obj);
  // What vcr_frame and addon1_flag answer from now on (0 at first); they
  // are not recorded.
  void set_vcr_frame(int32_t frame);
  void set_addon1(int16_t flag);
};

// Keeps the simulation's table of flight-program calls and its radio
// defaults as they are, and puts both back at the end: radio_init, which
// the flight program's start-up runs, makes its radio routines the
// defaults for the rest of the process.
class RadioDefaultsKept {
 public:
  RadioDefaultsKept();
  ~RadioDefaultsKept();
  RadioDefaultsKept(const RadioDefaultsKept&) = delete;
  RadioDefaultsKept& operator=(const RadioDefaultsKept&) = delete;

 private:
  flight_calls_t saved_;
  void (*queue7_)(int16_t, uint16_t, int16_t) = nullptr;
  void (*queue5_)(int16_t, uint16_t, int16_t) = nullptr;
};

}  // namespace kit
