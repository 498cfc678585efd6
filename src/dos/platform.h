// The platform's start-up and the programs' common device teardown: the host
// callbacks of the emulated devices and the platform's own code pointers,
// installed once; the teardown shared by the programs' exit paths; the BIOS
// text-mode switch.
#pragma once

#include <cstdint>

// Installs the host callbacks (timer tick, keyboard byte, focus loss, mouse,
// quit) and registers the platform's own code pointers. Called once at
// start-up.
void platform_init();
// The programs' common device teardown: keyboard, mouse, timer, divide trap.
void sys_shutdown();
// The teardown, text mode and prog_exit(0).
[[noreturn]] void sys_exit();
// The shutdown routines of the graphics and sound libraries, which sit above
// this folder: the exits and sys_exit reach them through these pointers,
// which each library sets from a static initialiser. A pointer left null
// (a test binary without the library) does nothing.
struct platform_devices {
  int (*gfx_restore_text)();
  void (*snd_unload)(int16_t id);
  void (*snd_shutdown)();
  void (*sx_shutdown)();
};
extern platform_devices platform_devs;
// Calls through platform_devs.
void dev_gfx_restore_text();
void dev_snd_unload(int16_t id);
void dev_snd_shutdown();
void dev_sx_shutdown();

// Sets bits 4-5 of the BIOS equipment byte to mode (the bits in place, as
// read from the byte with AND 30h) and the card to text mode 3.
void bios_set_text_mode(uint8_t mode);
