// Entering brain states, the jitter counter, the computer pilots' random
// wrappers, the self-test's hooks and the small hooks of the brain module.
#include "core/codeptr.h"
#include "core/mem.h"
#include "sim/brain_class.h"
#include "sim/brain_exec.h"
#include "sim/fields.h"
#include "sim/game_rng.h"

using namespace fields;

swb_state_hook_fn swb_state_hook = nullptr;
swb_rng_hook_fn swb_rng_hook = nullptr;

namespace {


}  // namespace

int16_t brain_jitter() {
  const auto j = static_cast<uint16_t>(ds_rd16(KV_JITTER) + JITTER_STEP);
  ds_wr16(KV_JITTER, j);
  return static_cast<int16_t>(j & 15);
}

uint16_t brain_set_state(uint16_t brain, uint16_t state) {
  if (swb_state_hook) swb_state_hook(brain, state);
  ds_wr16(at(brain, BRAIN_STATE), state);
  const int16_t jitter = brain_jitter();
  ds_wr32(at(brain, BRAIN_TIMER), ds_rd32(at(state, SC_PERIOD)) + static_cast<uint32_t>(jitter));
  ds_wr32(at(brain, BRAIN_FRAMES), 0);
  ds_wr16(at(brain, BRAIN_FLAGS), 0);
  // Over the largest registered size: the block is shared by every state.
  const uint16_t scratch = ds_rd16(at(brain, BRAIN_SCRATCH));
  const auto size = static_cast<int16_t>(ds_rd16(KV_CLASS_SCRATCH));
  for (int16_t i = 0; i < size; ++i) ds_wr8(at(scratch, static_cast<uint16_t>(i)), 0);
  return scratch;
}

uint16_t swb_rng() {
  const uint16_t v = kv_rng_next(KV_RNG_SIM);
  if (swb_rng_hook) swb_rng_hook(v, 0, 0);
  return v;
}

int16_t swb_rng_range(int16_t n) {
  const int16_t v = rng_mod(KV_RNG_SIM, n);
  if (swb_rng_hook) swb_rng_hook(static_cast<uint16_t>(v), 1, n);
  return v;
}

int32_t flight_leader_first() { return LAUNCH_DIST; }

void brain_module_init() {}

void flights_nop() {}

uint32_t swb_call_desc(uint16_t base, uint16_t offset, uint16_t arg) {
  const far_ptr fn = ds_rd32(at(base, offset));
  return fn == 0 ? 0 : codeptr_call(fn, arg);
}
