/*
 * Swaps the simulation's table of flight calls for functions that log each call or return a value
 * set by the test. The table holds plain function pointers, which cannot carry an object, so the
 * log and the answers are shared by the whole file. Creating a FlightRecorder clears them, and a
 * second live recorder would therefore wipe the first one's log. RadioDefaultsKept works on the
 * same table but records nothing.
 */
#include "kit/kit_flight_calls.h"

#include "core/mem.h"
#include "sim/flight_calls.h"

namespace kit {

namespace {

constexpr uint16_t RADIO_RECORD_BYTES = 24;

std::vector<FlightCall> g_flight_calls;
uint16_t g_outside = 0;
int32_t g_vcr_frame = 0;
int16_t g_addon1 = 0;

void add_flight_call(FlightCallKind k, std::vector<int64_t> args, std::vector<uint8_t> record = {}) {
  g_flight_calls.push_back({k, std::move(args), std::move(record)});
}

// The argument list keeps only the record's address, so the bytes are copied here; a caller that
// reuses the record cannot change what was logged.
void add_radio(FlightCallKind k, int16_t index, uint16_t record, int16_t flag) {
  std::vector<uint8_t> bytes(RADIO_RECORD_BYTES);
  for (uint16_t i = 0; i < RADIO_RECORD_BYTES; ++i) bytes[i] = ds_rd8(static_cast<uint16_t>(record + i));
  add_flight_call(k, {index, record, flag}, std::move(bytes));
}
void rec_radio_queue7(int16_t index, uint16_t record, int16_t flag) {
  add_radio(FlightCallKind::RadioQueue7, index, record, flag);
}
void rec_radio_queue5(int16_t index, uint16_t record, int16_t flag) {
  add_radio(FlightCallKind::RadioQueue5, index, record, flag);
}
void rec_end_request(uint8_t reason) { add_flight_call(FlightCallKind::EndRequest, {reason}); }
void rec_warn_init(uint16_t record, int16_t group, int16_t index, int16_t priority) {
  add_flight_call(FlightCallKind::WarnInit, {record, group, index, priority});
}
void rec_warn_tick(uint16_t record) { add_flight_call(FlightCallKind::WarnTick, {record}); }
uint16_t rec_view_outside_target() {
  add_flight_call(FlightCallKind::ViewOutsideTarget, {});
  return g_outside;
}
int32_t fake_vcr_frame() { return g_vcr_frame; }
int16_t fake_addon1_flag() { return g_addon1; }

}  // namespace

FlightRecorder::FlightRecorder() {
  g_flight_calls.clear();
  g_outside = 0;
  g_vcr_frame = 0;
  g_addon1 = 0;
  // The list is positional and must follow the table's field order. The two radio functions have
  // the same signature, so swapping them would compile and log calls under the wrong kind.
  flight_calls() = {rec_radio_queue7, rec_radio_queue5, rec_end_request, rec_warn_init,
                    rec_warn_tick,    rec_view_outside_target, fake_vcr_frame, fake_addon1_flag};
}

// Restores the defaults, not whatever table was installed before the recorder.
FlightRecorder::~FlightRecorder() {
  flight_calls_reset();
  g_flight_calls.clear();
  g_outside = 0;
}

// This is the live log, which grows with later calls and is emptied by clear(); of() returns an
// independent copy.
const std::vector<FlightCall>& FlightRecorder::calls() const { return g_flight_calls; }

std::vector<FlightCall> FlightRecorder::of(FlightCallKind kind) const {
  std::vector<FlightCall> r;
  for (const FlightCall& c : g_flight_calls)
    if (c.kind == kind) r.push_back(c);
  return r;
}

void FlightRecorder::clear() { g_flight_calls.clear(); }

void FlightRecorder::set_outside_target(uint16_t obj) { g_outside = obj; }

void FlightRecorder::set_vcr_frame(int32_t frame) { g_vcr_frame = frame; }

void FlightRecorder::set_addon1(int16_t flag) { g_addon1 = flag; }

// The default radio routines can be read only while the defaults are installed, so the table is
// saved, reset, read and then put back.
RadioDefaultsKept::RadioDefaultsKept() : saved_(flight_calls()) {
  flight_calls_reset();
  queue7_ = flight_calls().radio_queue7;
  queue5_ = flight_calls().radio_queue5;
  flight_calls() = saved_;
}

// The whole table is assigned last, so anything the first call changes in it is overwritten by the
// saved one.
RadioDefaultsKept::~RadioDefaultsKept() {
  flight_calls_default_radio(queue7_, queue5_);
  flight_calls() = saved_;
}

}  // namespace kit
