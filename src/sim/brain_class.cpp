// Scratch blocks of the computer pilots' brains.
#include "sim/brain_class.h"

#include "core/mem.h"
#include "dos/kv_memory.h"
#include "sim/object_rec.h"

uint16_t class_alloc(uint16_t obj) {
  const uint16_t p = arena_alloc(ds_rd16(KV_CLASS_SCRATCH));
  ds_wr16(static_cast<uint16_t>(obj + OBJ_BRAIN + BRAIN_SCRATCH), p);
  return p;
}
