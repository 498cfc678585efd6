// The DOS programs' sound API: start-up and shutdown.
#include "sound/snd_api.h"

#include "dos/platform.h"

// Sound cannot be started yet, so there is nothing to shut down. Will
// unload every sound, detach the player and restore the timer.
void snd_shutdown() {}

namespace {

// The DOS layer's exits reach snd_shutdown through this.
[[maybe_unused]] const bool snd_api_devices = [] {
  platform_devs.snd_shutdown = snd_shutdown;
  return true;
}();

}  // namespace
