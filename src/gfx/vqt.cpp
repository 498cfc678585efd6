// The VQT picture decoder (stand-in until the decoder is built).
#include "gfx/vqt.h"

#include "core/host/host.h"

void vqt_draw(uint16_t, int16_t, int16_t, uint16_t) { host_fatal("vqt_draw is not ported"); }
