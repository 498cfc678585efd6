// Kit for the mission generator's tests: the shell generator's draws as its
// trace hook reports them, and readers of the model's positions, words and
// waypoints in the shell's data segment. The names are short, for tests that
// say `using namespace kit::lmp;` inside their own namespace.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/mem.h"

namespace kit::lmp {

// Every draw (bound, result) in order while record_draw is the trace hook
// (sd_rng_trace); tests clear it before a run.
using Draws = std::vector<std::pair<int32_t, int32_t>>;
extern Draws draws;
void record_draw(int32_t bound, int32_t result);
// The bounds of draws [from, to).
std::vector<int32_t> bounds(const Draws& d, size_t from = 0, size_t to = SIZE_MAX);
// One quick mission of the type for the service from the seed word, after
// the previous model's lists are released; its draws in `draws` (the hook
// is off again afterwards).
void build_traced(int16_t type, int8_t service, uint16_t seed_word);
// As the shell does before a flight: one quick mission of the type for the
// service from the seed word, written to SCRIPT.DAT, its lists released.
void build_and_write(int16_t type, int8_t service, uint16_t seed_word);

// A position (x, y, altitude: three i32) at a data-segment offset.
using P3 = std::array<int32_t, 3>;
inline uint16_t at(uint16_t base, uint16_t field) { return static_cast<uint16_t>(base + field); }
inline int16_t i16(uint16_t off) { return static_cast<int16_t>(ds_rd16(off)); }
inline far_ptr ds_far(uint16_t off) { return make_far(cur_dgroup, off); }
P3 pos(uint16_t off);
void set_pos(uint16_t off, const P3& p);
P3 with_alt(P3 p, int32_t alt);
// Waypoint i of a flight slot's list.
P3 waypoint(uint16_t flight, int i);

}  // namespace kit::lmp
