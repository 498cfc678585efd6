// The flight program's sound-effects manager.
#include "sound/sx_manager.h"

#include "dos/platform.h"

// The effects cannot be started yet, so there is nothing to stop. Will stop
// the effect nodes and close the driver.
void sx_shutdown() {}

namespace {

// The DOS layer's exits reach sx_shutdown through this.
[[maybe_unused]] const bool sx_manager_devices = [] {
  platform_devs.sx_shutdown = sx_shutdown;
  return true;
}();

}  // namespace
