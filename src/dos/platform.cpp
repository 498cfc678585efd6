// The platform's start-up and the programs' common device teardown.
#include "dos/platform.h"

#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/error_exits.h"
#include "dos/kbd.h"
#include "dos/mains.h"
#include "dos/mouse.h"
#include "dos/rtl_stdio.h"
#include "dos/timer.h"
#include "dos/vga.h"
#include "dos/volume.h"

namespace {

// Registry entries of the platform's routines that take no arguments.
uint32_t kbd_break_hook_entry(const uint16_t*, unsigned) {
  kbd_break_hook();
  return 0;
}
uint32_t divzero_isr_entry(const uint16_t*, unsigned) { return static_cast<uint16_t>(divzero_isr()); }

}  // namespace

platform_devices platform_devs{};

void dev_gfx_restore_text() {
  if (platform_devs.gfx_restore_text) platform_devs.gfx_restore_text();
}
void dev_snd_unload(int16_t id) {
  if (platform_devs.snd_unload) platform_devs.snd_unload(id);
}
void dev_snd_shutdown() {
  if (platform_devs.snd_shutdown) platform_devs.snd_shutdown();
}
void dev_sx_shutdown() {
  if (platform_devs.sx_shutdown) platform_devs.sx_shutdown();
}

void platform_init() {
  host_set_tick_handler(timer_host_tick);
  host_set_kbd_handler(kbd_host_byte);
  host_set_focus_lost_handler(kbd_host_focus_lost);
  host_set_mouse_handler(int33_host_event);
  // A quit request of the host saves what the running program has buffered
  // in its streams before the process ends.
  host_set_quit_handler(stdio_quit_flush);
  volume_register();
  codeptr_register_shared(F_mouse_event_handler, codeptr_thunk<mouse_event_handler>);
  codeptr_register_shared(F_divzero_isr, divzero_isr_entry);
  codeptr_register(PROG_INTRO, INTRO_KBD_BREAK_HOOK, kbd_break_hook_entry);
  codeptr_register(PROG_LM, LM_KBD_BREAK_HOOK, codeptr_thunk<ctrl_esc_hook>);
}

void sys_shutdown() {
  kbd_restore();
  mouse_shutdown();
  timer_restore();
  divzero_restore();
}

void sys_exit() {
  sys_shutdown();
  dev_gfx_restore_text();
  prog_exit(0);
}

void bios_set_text_mode(uint8_t mode) {
  lin_wr8(MM_EQUIPMENT, static_cast<uint8_t>((lin_rd8(MM_EQUIPMENT) & ~0x30u) | (mode & 0x30u)));
  vga_set_mode(3);
}
