// The recorder's panel poll between drawn objects. The flight recorder is
// not built yet: there is no panel to poll.
#include "world/recorder_services.h"

void vcr_poll_panel() {}
