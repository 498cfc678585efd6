// Stand-ins of the gauge routines the cockpit calls, until the gauges are
// built: each stops the game as not ported.
#include "core/host/host.h"
#include "flight/gauges.h"

void gauge_layout_load(uint16_t) { host_fatal("gauge_layout_load is not ported"); }
void panel_tiles() { host_fatal("panel_tiles is not ported"); }
void gauge_faces() { host_fatal("gauge_faces is not ported"); }
void gauges_draw(int16_t) { host_fatal("gauges_draw is not ported"); }
void gauges_freeze() { host_fatal("gauges_freeze is not ported"); }
void gauges_free() { host_fatal("gauges_free is not ported"); }
