// The clouds' cells, records and walks.
#include "sim/clouds.h"

#include "core/host/host.h"

void clouds_load_boxes() { host_fatal("clouds_load_boxes is not ported"); }
void clouds_init() { host_fatal("clouds_init is not ported"); }
void cell_iter_begin(uint16_t, uint16_t, uint16_t) { host_fatal("cell_iter_begin is not ported"); }
uint16_t cell_iter_next() { host_fatal("cell_iter_next is not ported"); }
void clouds_nop() {}
void clouds_nop2() {}
