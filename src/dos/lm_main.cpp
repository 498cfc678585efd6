// The mission shell's main routine: the install folder, the volumes and the
// shell's data, the options, the memory check, the gate word, the set-up,
// the results of the last flight and the main menu; its exits to the flight
// program and out of the game, and its keyboard hook.
#include "dos/lm_main.h"

#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/control_file.h"
#include "dos/error_exits.h"
#include "dos/kbd.h"
#include "dos/main_devices.h"
#include "dos/main_start.h"
#include "dos/mains.h"
#include "dos/mouse.h"
#include "dos/platform.h"
#include "dos/rtl_conv.h"
#include "dos/rtl_printf.h"
#include "dos/rtl_string.h"
#include "dos/shell_files.h"
#include "dos/shell_services.h"
#include "dos/timer.h"
#include "dos/volume.h"

namespace {

// Runs the shell from start to exit: lm_main reads the options into the control record and flag
// bytes, checks the gate word, sets up the devices and enters the menu. Leaving goes through
// shell_exit, which stores and shuts down before ending the program with a code that tells a
// flight from quitting. The gate word in low memory carries over to the next program whether a
// flight has taken place.
uint16_t lm_rec() { return layout_var(G_control_prf); }
bool special() { return ds_rd8(LM_SPECIAL) != 0; }

bool lm_starts_with(uint16_t s, char a, char b) {
  // Only two characters are compared, case included, so the rest of the argument is free for the
  // number.
  return ds_rd8(s) == static_cast<uint8_t>(a) && ds_rd8(static_cast<uint16_t>(s + 1)) == static_cast<uint8_t>(b);
}

// The pilot's record into the list of best careers and the roster.
void career_store() {
  // Without a pending change, neither the best careers nor the roster is touched.
  if (ds_rd8(LM_CAREER_DIRTY) == 0) return;
  ds_wr8(LM_CAREER_FLAG, 1);
  shell_best_career_insert();
  shell_pilot_store();
}

}  // namespace

int lm_main(int argc, uint16_t argv) {
  main_work_dir(argc, argv, layout_var(G_data_prefix));
  ds_wr16(LM_WORD_4F6C, 0);
  vol_init(0, 0x4000, 4095);
  // Loaded before the options are read, so a "-s" number is written to the record after the load.
  shell_data_load();

  for (int i = 1; i < argc; ++i) {
    const uint16_t a = main_arg(argv, i);
    if (main_is_help(a)) {
      for (uint16_t line : LM_HELP_LINES) rtl_printf(line);
      shell_exit(0);
    }
    // Skips the two option letters: "-s2" gives 2.
    auto number = [a] { return static_cast<uint16_t>(rtl_atol(static_cast<uint16_t>(a + 2))); };
    if (lm_starts_with(a, '-', 'r')) ds_wr16(LM_R_VALUE, number());
    if (lm_starts_with(a, '-', 's')) ds_wr16(static_cast<uint16_t>(lm_rec() + CTRL_SOUND_DRV), number());
    if (rtl_stricmp(a, LM_SPECIAL_WORD) == 0) ds_wr8(LM_SPECIAL, 1);
    if (rtl_stricmp(a, LM_MEM_WORD) == 0) ds_wr8(layout_var(G_mem_override), 1);
  }

  mem_check();
  if (!special()) {
    const uint16_t gate = lin_rd16(MM_GATE);
    if (gate == GATE_FIRST_START)
      ds_wr8(LM_AFTER_FLIGHT, 0);
    else if (gate == GATE_FLIGHT_RETURN)
      ds_wr8(LM_AFTER_FLIGHT, 1);
    else
      fatal_error(LM_GATE_FATAL);
  }
  // Cleared once read; shell_exit writes it again on the way to a flight.
  lin_wr16(MM_GATE, 0);

  lm_sys_init();
  if (ds_rd8(LM_AFTER_FLIGHT) != 0) shell_sim_end();
  shell_main_menu();
  shell_exit(0);
}

void lm_sys_init() {
  const uint16_t r = lm_rec();
  // The record's adapter is tried first, then adapter 0; only when both fail does the shell stop.
  if (dev_gfx_init(static_cast<uint8_t>(ds_rd16(r)), 255, LM_GFX_NAME) == 0 && dev_gfx_init(0, 255, LM_GFX_NAME) == 0)
    fatal_error(LM_GFX_FAIL);
  const auto drv_at = static_cast<uint16_t>(r + CTRL_SOUND_DRV);
  // Driver 4 is changed to 2 in the record itself, while the replacement for driver 3 below stays
  // local and the record keeps 3.
  if (ds_rd16(drv_at) == 4) ds_wr16(drv_at, 2);
  auto drv = static_cast<int16_t>(ds_rd16(drv_at));
  if (drv == 3 && !special()) drv = LM_SND_DRV_ALT;
  if (dev_snd_init(drv, LM_SND_FILE) == 0) fatal_error(LM_SND_FAIL);
  timer_add(codeptr_far(LM_SHELL_TICK_FN), LM_SHELL_TICK_RATE);
  divzero_install();
  kbd_install(0);
  mouse_init_dos3();
  shell_screens_load();
  shell_lm_fonts_load();
  shell_parts_load();
  shell_scr_init();
  shell_pref_apply_all();
  dev_snd_load_resource(make_name(LM_SND_RES_BASE, -1, LM_SND_RES_EXT), 0);
  if (ds_rd8(LM_AFTER_FLIGHT) == 0) dev_snd_play(LM_START_SOUND);
  ds_wr8(LM_SET_UP, 1);
  plate_buf_alloc();
  shell_dialogs_init();
  // Cleared last, so nothing done during set-up leaves a store pending.
  ds_wr8(LM_CAREER_DIRTY, 0);
}

void shell_exit(uint16_t fly) {
  // The hook runs first, while the volumes and devices are still up.
  const far_ptr hook = ds_rd32(LM_EXIT_HOOK);
  if (hook != 0) codeptr_call(hook);
  career_store();
  vol_shutdown();
  sys_shutdown();
  shell_data_save();
  dev_snd_shutdown();
  if (fly != 0) {
    if (special())
      dev_gfx_restore_text();
    else
      pages_to_text();
    // Passes on whether this shell itself was started after a flight.
    lin_wr16(MM_GATE, ds_rd8(LM_AFTER_FLIGHT) != 0 ? GATE_FLIGHT_RETURN : GATE_FIRST_START);
    prog_exit(3);
  }
  dev_gfx_restore_text();
  prog_exit(0);
}

// The same first steps as shell_exit after its hook, but it saves no shell data and returns to its
// caller.
void lm_shutdown() {
  career_store();
  vol_shutdown();
  sys_shutdown();
}

void fly_mission(uint16_t mission) {
  shell_screen_show(37, 0, 0);
  shell_please_wait();
  script_write(mission);
  sim_in_build_write();
  realism_save_current();
  const uint8_t kind = ds_rd8(LM_MISSION_HEADER);
  // Kinds 2 and 3 skip these four closes.
  if (kind != 2 && kind != 3) {
    air_close();
    ace_close();
    station_close();
    ord_close();
  }
  plate_buf_free();
  shell_exit(1);
}

void set_exit_hook(far_ptr fn) { ds_wr32(LM_EXIT_HOOK, fn); }
void clear_exit_hook() { ds_wr32(LM_EXIT_HOOK, 0); }
void set_quit_flag() { ds_wr8(LM_QUIT, 1); }

void ctrl_esc_hook(uint16_t flag) {
  // shell_exit does not return, so the quit request below is reached only with flag 0.
  if (flag != 0) shell_exit(0);
  ds_wr8(LM_QUIT, 1);
}
