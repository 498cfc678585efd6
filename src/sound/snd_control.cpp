// Playback control of the DOS programs' sound API.
#include "sound/snd_control.h"

#include "dos/platform.h"

// No sound can be loaded yet, so there is nothing to unload. Will stop and
// free the selected sounds.
void snd_unload(int16_t) {}

namespace {

// The DOS layer's exits reach snd_unload through this.
[[maybe_unused]] const bool snd_control_devices = [] {
  platform_devs.snd_unload = snd_unload;
  return true;
}();

}  // namespace
