// The flight program's preference and control files and its exit.
#include <algorithm>

#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/dos_file.h"
#include "dos/file_load.h"
#include "dos/file_replace.h"
#include "dos/kv_flight_hooks.h"
#include "dos/kv_main.h"
#include "dos/kv_shell_services.h"
#include "dos/platform.h"
#include "dos/volume.h"

namespace {

// The preference file's first letter tells a career flight from the others.
void name_prefs_file() {
  const auto launch = static_cast<int16_t>(ds_rd16(KV_LAUNCH_MODE));
  ds_wr8(KV_PREFS_NAME, launch == LAUNCH_CAREER ? 'c' : 'm');
}

void copy_near(uint16_t dst, uint16_t src, uint16_t n) {
  for (uint16_t i = 0; i < n; ++i) ds_wr8(static_cast<uint16_t>(dst + i), ds_rd8(static_cast<uint16_t>(src + i)));
}

// Through a temporary beside the file: a failed write keeps the old file
// (and is reported); a file that does not open stops at the line.
void write_file(uint16_t name, uint16_t mode, uint16_t data, uint16_t n, uint16_t line) {
  if (file_replace_write(name, mode, {{data, n}}) == file_replace_result::not_opened) kv_main_assert(line, 0);
}

}  // namespace

void prefs_load() {
  name_prefs_file();
  // Both files are written back at the exit: a read that failed stops
  // here, before what it left could be saved over the player's file.
  const dos_read_watch watch;
  uint16_t h = my_fopen(KV_PREFS_NAME, KV_READ_MODE);
  if (h != 0) {
    my_fread(KV_PREFS, PREFS_BYTES, 1, h);
    my_fclose(h);
  }
  if (watch.failed()) file_read_stop("prefs_load", KV_PREFS_NAME);
  const uint16_t control = layout_var(G_control_prf);
  uint16_t got = 0;
  h = my_fopen(KV_CONTROL_NAME, KV_READ_MODE);
  if (h != 0) {
    got = std::min(my_fread(control, 1, CONTROL_BYTES, h), CONTROL_BYTES);
    my_fclose(h);
  }
  if (watch.failed()) file_read_stop("prefs_load", KV_CONTROL_NAME);
  // A missing file, or the bytes a short one lacks, take the defaults.
  copy_near(static_cast<uint16_t>(control + got), static_cast<uint16_t>(KV_CONTROL_DEFAULTS + got),
            static_cast<uint16_t>(CONTROL_BYTES - got));

  for (const control_option_word& w : KV_CONTROL_OPTIONS) {
    const auto v = static_cast<int8_t>(ds_rd8(static_cast<uint16_t>(control + w.byte)));
    lin_wr16(w.linear, static_cast<uint16_t>(static_cast<int16_t>(v)));
  }
  copy_near(calib_ptr(0), static_cast<uint16_t>(control + CONTROL_CALIB0), CALIB_BLOCK_BYTES);
  copy_near(calib_ptr(1), static_cast<uint16_t>(control + CONTROL_CALIB1), CALIB_BLOCK_BYTES);
  joy_flight_set(static_cast<int8_t>(ds_rd8(static_cast<uint16_t>(control + CONTROL_JOY_FLIGHT))));
  mouse_flag_set(static_cast<int8_t>(ds_rd8(static_cast<uint16_t>(control + CONTROL_MOUSE))));
  kv_controls_apply();
}

void sim_exit(int16_t code, int16_t text_mode) {
  dev_sx_shutdown();

  if (ds_rd16(KV_SAVE_AT_EXIT) != 0) {
    const auto launch = static_cast<int16_t>(ds_rd16(KV_LAUNCH_MODE));
    if (launch != LAUNCH_TAPE && launch != LAUNCH_TAPE_DEMO) {
      name_prefs_file();
      write_file(KV_PREFS_NAME, KV_PREFS_WRITE_MODE, KV_PREFS, PREFS_BYTES, KV_LINE_PREFS_WRITE);
    }
    const uint16_t control = layout_var(G_control_prf);
    for (const control_option_word& w : KV_CONTROL_OPTIONS)
      ds_wr8(static_cast<uint16_t>(control + w.byte), static_cast<uint8_t>(lin_rd16(w.linear)));
    copy_near(static_cast<uint16_t>(control + CONTROL_CALIB0), calib_ptr(0), CALIB_BLOCK_BYTES);
    copy_near(static_cast<uint16_t>(control + CONTROL_CALIB1), calib_ptr(1), CALIB_BLOCK_BYTES);
    write_file(KV_CONTROL_NAME, KV_CONTROL_WRITE_MODE, control, CONTROL_BYTES, KV_LINE_CONTROL_WRITE);
    kv_simprefs_save();
  }

  vol_shutdown();
  kv_read_front();
  kv_write_back();
  kv_copy_screen();
  if (ds_rd16(layout_var(G_drv_page_front)) != ds_rd16(KV_FRONT_PAGE_AT_START)) kv_gfx_flip(1);
  int24_restore();
  sys_shutdown();

  if (text_mode != 0 || is_debug() != 0) dev_gfx_restore_text();

  lin_wr16(MM_GATE, GATE_FLIGHT_RETURN);
  prog_exit(code);
}
