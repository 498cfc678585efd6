// Stand-in until the shape drawer's bitmap polygons are built: stops the game.
#include "core/host/host.h"
#include "world/bitmap4.h"

void bitmap4_draw(int16_t, uint16_t, uint16_t) { host_fatal("bitmap4_draw is not ported"); }
