// Hands the graphics, animation and sound routines down to the mains of the
// intro and the mission shell, which sit beneath those groups.
#include "dos/main_devices.h"
#include "gfx/gfx_driver.h"
#include "gfx/ttm_load.h"
#include "gfx/ttm_run.h"
#include "gfx/ttm_update.h"
#include "sound/snd_api.h"
#include "sound/snd_control.h"

namespace {

[[maybe_unused]] const bool main_devices_filled = [] {
  main_devs.gfx_init = [](uint8_t adapter, uint16_t mode, uint16_t name) { return gfx_init(adapter, mode, name); };
  main_devs.gfx_flip = gfx_flip;
  main_devs.ttm_init = ttm_init;
  main_devs.ttm_load = ttm_load;
  main_devs.ttm_index = ttm_index;
  main_devs.ttm_free = ttm_free;
  main_devs.ttm_shutdown = ttm_shutdown;
  main_devs.ttm_run = ttm_run;
  main_devs.upd_flush = upd_flush;
  main_devs.snd_init = snd_init;
  main_devs.snd_load_resource = snd_load_resource;
  main_devs.snd_play = snd_play;
  main_devs.snd_disable = snd_disable;
  return true;
}();

}  // namespace
