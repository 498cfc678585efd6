// The graphics, animation and sound routines that the mains of the intro
// and the mission shell call. Those groups live above the platform: the top
// level fills this table with them from a static initialiser
// (src/main_devices.cpp); tests put fakes in the same way. A routine left
// null stops the game with "<name> is not ported" when called. The driver's
// text-mode return and the sound shutdown go through platform_devs.
#pragma once

#include <cstdint>

struct main_devices {
  int16_t (*gfx_init)(uint8_t adapter, uint16_t mode, uint16_t name) = nullptr;
  void (*gfx_flip)(uint16_t wait) = nullptr;
  void (*ttm_init)() = nullptr;
  int16_t (*ttm_load)(uint16_t file_or_handle) = nullptr;
  int16_t (*ttm_index)(uint16_t id) = nullptr;
  int16_t (*ttm_free)(uint16_t id) = nullptr;
  void (*ttm_shutdown)() = nullptr;
  int16_t (*ttm_run)(int16_t frame) = nullptr;
  void (*upd_flush)(int16_t one) = nullptr;
  int16_t (*snd_init)(int16_t driver, uint16_t file) = nullptr;
  int16_t (*snd_load_resource)(uint16_t file, int16_t id) = nullptr;
  int16_t (*snd_play)(int16_t id) = nullptr;
  int16_t (*snd_disable)(int16_t selector) = nullptr;
};
extern main_devices main_devs;

int16_t dev_gfx_init(uint8_t adapter, uint16_t mode, uint16_t name);
void dev_gfx_flip(uint16_t wait);
void dev_ttm_init();
int16_t dev_ttm_load(uint16_t file_or_handle);
int16_t dev_ttm_index(uint16_t id);
int16_t dev_ttm_free(uint16_t id);
void dev_ttm_shutdown();
int16_t dev_ttm_run(int16_t frame);
void dev_upd_flush(int16_t one);
int16_t dev_snd_init(int16_t driver, uint16_t file);
int16_t dev_snd_load_resource(uint16_t file, int16_t id);
int16_t dev_snd_play(int16_t id);
int16_t dev_snd_disable(int16_t selector);
