// Calls through the mains' table of graphics, animation and sound routines.
#include "dos/main_devices.h"

#include "core/host/host.h"

// Routes device calls through one shared table, main_devs, so callers need not know which routines
// stand behind it. Each dev_ function passes its entry through md_need and calls it with its own
// arguments. An entry must be filled before its first use; an empty one ends in host_fatal with
// its name.
main_devices main_devs;

namespace {

// A template because the entries differ in signature: F keeps each one's own type, so the result
// can be called directly with the matching arguments.
template <class F>
F md_need(F f, const char* name) {
  if (!f) host_fatal("%s is not ported", name);
  return f;
}

}  // namespace

int16_t dev_gfx_init(uint8_t adapter, uint16_t mode, uint16_t name) {
  return md_need(main_devs.gfx_init, "gfx_init")(adapter, mode, name);
}
void dev_gfx_flip(uint16_t wait) { md_need(main_devs.gfx_flip, "gfx_flip")(wait); }
void dev_ttm_init() { md_need(main_devs.ttm_init, "ttm_init")(); }
int16_t dev_ttm_load(uint16_t file_or_handle) { return md_need(main_devs.ttm_load, "ttm_load")(file_or_handle); }
int16_t dev_ttm_index(uint16_t id) { return md_need(main_devs.ttm_index, "ttm_index")(id); }
int16_t dev_ttm_free(uint16_t id) { return md_need(main_devs.ttm_free, "ttm_free")(id); }
void dev_ttm_shutdown() { md_need(main_devs.ttm_shutdown, "ttm_shutdown")(); }
int16_t dev_ttm_run(int16_t frame) { return md_need(main_devs.ttm_run, "ttm_run")(frame); }
void dev_upd_flush(int16_t one) { md_need(main_devs.upd_flush, "upd_flush")(one); }
int16_t dev_snd_init(int16_t driver, uint16_t file) { return md_need(main_devs.snd_init, "snd_init")(driver, file); }
int16_t dev_snd_load_resource(uint16_t file, int16_t id) {
  return md_need(main_devs.snd_load_resource, "snd_load_resource")(file, id);
}
int16_t dev_snd_play(int16_t id) { return md_need(main_devs.snd_play, "snd_play")(id); }
int16_t dev_snd_disable(int16_t selector) { return md_need(main_devs.snd_disable, "snd_disable")(selector); }
