/*
 * Runs quick missions from a chosen seed word and reads or sets positions in the resulting model.
 * A traced build collects the generator's draws in one shared list, which the next traced build
 * clears.
 */
#include "kit/kit_lm_probe.h"

#include "campaign/mission_build.h"
#include "campaign/mission_model.h"
#include "campaign/shell_rng.h"
#include "dos/shell_services.h"
#include "kit/kit.h"

namespace kit::lmp {

Draws draws;

void record_draw(int32_t bound, int32_t result) { draws.emplace_back(bound, result); }

// An end beyond the list is cut to its length, and a start at or past the end gives no bounds.
std::vector<int32_t> bounds(const Draws& d, size_t from, size_t to) {
  std::vector<int32_t> v;
  for (size_t i = from; i < d.size() && i < to; ++i) v.push_back(d[i].first);
  return v;
}

// The new model's lists stay allocated for the test to read; the next traced build releases them
// first.
void build_traced(int16_t type, int8_t service, uint16_t seed_word) {
  lm_mission_free_3164();
  ds_wr16(LM_SEED_WORD, seed_word);
  draws.clear();
  // The hook is set for this scope only, after the list is cleared, so draws holds just this
  // build.
  const Keep<rng_trace_fn> trace(sd_rng_trace, record_draw);
  mission_build(type, service, MODE_QUICK);
}

void build_and_write(int16_t type, int8_t service, uint16_t seed_word) {
  ds_wr16(LM_SEED_WORD, seed_word);
  mission_build(type, service, MODE_QUICK);
  script_write(0);
  // Released only after script_write, which needs the model.
  lm_mission_free_3164();
}

P3 pos(uint16_t off) {
  return {static_cast<int32_t>(ds_rd32(off)), static_cast<int32_t>(ds_rd32(at(off, 4))),
          static_cast<int32_t>(ds_rd32(at(off, 8)))};
}

void set_pos(uint16_t off, const P3& p) {
  for (uint16_t k = 0; k < 3; ++k) ds_wr32(at(off, static_cast<uint16_t>(4 * k)), static_cast<uint32_t>(p[k]));
}

P3 with_alt(P3 p, int32_t alt) {
  p[2] = alt;
  return p;
}

// The slot holds a pointer to its list; i is not checked against the flight's waypoint count.
P3 waypoint(uint16_t flight, int i) {
  return pos(at(ds_rd16(at(flight, FS_WP_PTR)), static_cast<uint16_t>(i * MWP_BYTES)));
}

}  // namespace kit::lmp
