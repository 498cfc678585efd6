// Kit for the flight shell's radio, end, warning and outside-camera calls
// from the simulation (sim/flight_calls.h): a recorder that takes the
// table's place for one test and keeps every call with its arguments, in
// order.
#pragma once

#include <cstdint>
#include <vector>

namespace kit {

enum class FlightCallKind { RadioQueue7, EndRequest, WarnInit, WarnTick, ViewOutsideTarget };

// One call; args in the order of the call's parameters (signed values
// widened to 64 bits).
struct FlightCall {
  FlightCallKind kind;
  std::vector<int64_t> args;
};

// Installs recorders for every entry; the destructor puts the shell's
// routines back. view_outside_target answers outside_target (0 at first).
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
  // The object that the recorded view_outside_target answers.
  void set_outside_target(uint16_t obj);
};

}  // namespace kit
