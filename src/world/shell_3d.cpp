// Stand-in until the mission shell's flat bitmap items are drawn.
#include "core/host/host.h"
#include "world/shell_3d.h"

void bm_draw_item_flat(uint32_t) { host_fatal("bm_draw_item_flat is not ported"); }
