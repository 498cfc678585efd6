// The registry of state classes: the descriptors registered once per run,
// the largest scratch size among them and the jitter counter.
#include "core/host/host.h"
#include "core/mem.h"
#include "sim/brain_class.h"

void class_register(uint16_t desc) {
  const auto count = static_cast<int16_t>(ds_rd16(KV_CLASS_COUNT));
  // The list ends where the jitter counter begins: one more entry would
  // overwrite it.
  if (count < 0 || count >= CLASS_LIST_ROOM)
    host_fatal("class_register: state descriptor %04Xh finds the registry full (%d descriptors)", desc, count);
  const auto flags = static_cast<uint16_t>(desc + SC_FLAGS);
  ds_wr16(flags, ds_rd16(flags) | SC_REGISTERED);
  ds_wr16(static_cast<uint16_t>(KV_CLASS_LIST + 2 * count), desc);
  ds_wr16(KV_CLASS_COUNT, static_cast<uint16_t>(count + 1));
  const auto size = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(desc + SC_SCRATCH)));
  if (size > static_cast<int16_t>(ds_rd16(KV_CLASS_SCRATCH))) ds_wr16(KV_CLASS_SCRATCH, static_cast<uint16_t>(size));
}

void class_register_n(int16_t n, uint16_t list) {
  for (int16_t i = 0; i < n; ++i) class_register(ds_rd16(static_cast<uint16_t>(list + 2 * i)));
}

void class_reset() { ds_wr16(KV_JITTER, 0); }
