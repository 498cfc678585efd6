// Temporary entries of the dogfight manoeuvring states for the wingman
// orders, until those states are built: they enter the state and fill its
// scratch as the states' own entries do.
#include "core/mem.h"
#include "core/wrap.h"
#include "sim/brain_class.h"
#include "sim/brain_exec.h"
#include "sim/dogfight_manoeuvring.h"
#include "sim/dogfight_states.h"
#include "sim/object_rec.h"

void cross_enter(uint16_t plane, uint16_t mate, uint16_t target) {
  const uint16_t s = brain_set_state(u16(plane + OBJ_BRAIN), KV_DF_CROSS);
  ds_wr16(s, mate);
  ds_wr32(u16(s + 2), 50000);
  ds_wr16(u16(plane + PLANE_TARGET), target);
}

void bank_enter(uint16_t plane, int16_t side) {
  const uint16_t s = brain_set_state(u16(plane + OBJ_BRAIN), KV_DF_BANK);
  ds_wr16(s, static_cast<uint16_t>(side));
}
