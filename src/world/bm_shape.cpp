// Stand-ins until the bitmap shapes are drawn.
#include "core/host/host.h"
#include "world/bm_shape.h"

void bm_set_size_cap(int16_t) { host_fatal("bm_set_size_cap is not ported"); }
void bm_reset_size_cap() { host_fatal("bm_reset_size_cap is not ported"); }
