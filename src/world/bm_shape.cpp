// Bitmap shapes: size cap and multiplier.
#include "world/bm_shape.h"

#include "core/mem.h"

// Both write the flight program's offset: the routines serve that program.
void bm_set_size_cap(int16_t v) { ds_wr16(KV_BM_SIZE_CAP, static_cast<uint16_t>(v)); }
void bm_reset_size_cap() { ds_wr16(KV_BM_SIZE_CAP, static_cast<uint16_t>(BM_SIZE_CAP_DEFAULT)); }
