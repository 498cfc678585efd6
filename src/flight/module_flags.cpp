// The recorder's module word, as the simulation sees it.
#include "core/mem.h"
#include "sim/recorder_services.h"

uint16_t module_flags(uint16_t flags) {
  const uint16_t word = ds_rd16(KV_MODULE_FLAGS);
  if (flags != 0) return static_cast<uint16_t>(flags | word);
  ds_wr16(KV_MODULE_FLAGS, 0);
  return word;
}
