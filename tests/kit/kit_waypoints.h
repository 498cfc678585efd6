// Kit for waypoints and routes: waypoint records of every kind, a route
// (the pointer list and a flight's cursor), the mission's message block
// from an independent encoder, the module's buffers made ready, planted
// draws of the simulation generator, and recording fakes of the routines
// the intercept launch places its planes with.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/mem.h"
#include "kit/kit_synth.h"
#include "sim/intercept_test.h"

namespace kit {

// A 14-byte waypoint of kind 0 at (x, y, alt); message 80h: none.
uint16_t plant_wp_fixed(SynthFlight& f, int32_t x, int32_t y, int32_t alt, uint8_t message = 0x80);
// An 8-byte waypoint of another kind naming a flight or object.
uint16_t plant_wp_ref(SynthFlight& f, uint8_t kind, uint16_t source, int32_t alt, uint8_t message = 0x80);
// The list of record pointers and the cursor (6 bytes at `cursor`, e.g.
// flight +22) on it at index.
void set_route(SynthFlight& f, uint16_t cursor, const std::vector<uint16_t>& recs, int16_t index = 0);

// The message block: a table of u16 text offsets and the texts (each
// NUL-terminated, one after the other), both in the data segment, their
// far pointers at DGROUP 4745h and 4749h. Returns the far pointers of the
// texts in order.
std::vector<far_ptr> plant_messages(SynthFlight& f, const std::vector<std::string>& texts);

// The four buffer pointers set and the index and module flag cleared, by
// hand, and the flag then set to `started`.
void wp_buffers_ready(int16_t started = 1);

// The next draws of the simulation generator (DGROUP 4454h) are exactly
// these values (at most 24), whatever came before.
void plant_sim_draws(const std::vector<uint16_t>& draws);

// While alive, the intercept launch calls these fakes. point_ahead logs
// "ahead heading n" and moves the point n along -y (heading ignored), so
// the bearing from the moved point back is 0; formation_offset logs
// "form type slot" and returns an svec planted from `offsets` (slot i:
// offsets[i]); path_enter records its call.
struct PathCall {
  uint16_t plane, next;
  int32_t pos[3];
  int16_t angles[3];
};
class InterceptFakes {
 public:
  InterceptFakes(SynthFlight& f);
  ~InterceptFakes();
  std::vector<std::string> log;
  std::vector<PathCall> paths;
  std::vector<std::array<int16_t, 3>> offsets = {{0, 0, 0}, {300, -200, 0}, {-300, -200, 50}, {0, -400, 0}};
  InterceptFakes(const InterceptFakes&) = delete;
  InterceptFakes& operator=(const InterceptFakes&) = delete;

 private:
  intercept_calls saved_;
  uint16_t buffer_;
};

}  // namespace kit
