// The SCN sprite encoder (stand-in until the encoder is built).
#include "dos/scn_encode.h"

#include "core/host/host.h"

void bmp_to_scn(uint16_t, int16_t) { host_fatal("bmp_to_scn is not ported"); }
