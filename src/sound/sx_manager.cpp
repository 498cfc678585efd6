// The flight program's sound-effects manager.
#include "sound/sx_manager.h"

#include "core/host/host.h"
#include "dos/platform.h"

// The effects cannot be started yet, so there is nothing to stop. Will stop
// the effect nodes and close the driver.
void sx_shutdown() {}

int16_t sx_init(uint16_t, uint16_t, uint16_t, int16_t, int16_t) { host_fatal("sx_init is not ported"); }

// Until the request queue is ported, a request stops the game.
int16_t sx_play(int16_t, uint16_t, uint16_t, int16_t) { host_fatal("sx_play is not ported"); }
int16_t sx_play_ex(int16_t, uint16_t, int16_t, uint16_t, uint16_t, int16_t) { host_fatal("sx_play_ex is not ported"); }

namespace {

// The DOS layer's exits reach sx_shutdown through this.
[[maybe_unused]] const bool sx_manager_devices = [] {
  platform_devs.sx_shutdown = sx_shutdown;
  return true;
}();

}  // namespace
