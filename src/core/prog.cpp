// The program runner. Loading and running the DOS programs is not ported
// yet: the runner stops the game with a message that says so.
#include "core/prog.h"

#include "core/host/host.h"

namespace {
int g_current_id = 0;
}

int prog_current_id() { return g_current_id; }
void prog_test_set_current(int id) { g_current_id = id; }

int prog_run(int id, const char*) { host_fatal("running DOS program %d is not ported", id); }

// The devices' host callbacks are installed once the devices exist.
void platform_init() {}
