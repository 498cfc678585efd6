// The shared control file: loading (the intro's and the shell's forms) and
// saving.
#include "dos/control_file.h"

#include <string>

#include "core/host/host.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/dos_file.h"
#include "dos/file_replace.h"
#include "dos/rtl_stdio.h"
#include "dos/rtl_string.h"
#include "dos/shell_files.h"

namespace {

std::string text_at(uint16_t off) {
  std::string s;
  for (uint32_t i = 0; i < 0x100; ++i) {
    const uint8_t c = ds_rd8(static_cast<uint16_t>(off + i));
    if (c == 0) break;
    s += static_cast<char>(c);
  }
  return s;
}

uint16_t rec() { return layout_var(G_control_prf); }

uint8_t cal_default_byte(uint16_t b) {
  const auto w = static_cast<uint16_t>(CTRL_CAL_DEFAULT[(b - CTRL_CAL0) / 2]);
  return static_cast<uint8_t>((b - CTRL_CAL0) % 2 ? w >> 8 : w);
}

// data_prefix + name on the data segment's stack, opened with mode; the
// stack is restored by the caller.
uint16_t open_in_folder(uint16_t name, uint16_t mode) {
  const uint16_t prefix = layout_var(G_data_prefix);
  const uint16_t path = stk_alloc(uint32_t{rtl_strlen(prefix)} + rtl_strlen(name) + 1);
  rtl_strcpy(path, prefix);
  rtl_strcat(path, name);
  return rtl_fopen(path, mode);
}

int16_t control_load_intro() {
  const uint16_t r = rec();
  for (uint16_t i = 0; i < CTRL_REC_BYTES; ++i) ds_wr8(static_cast<uint16_t>(r + i), 0);
  const uint16_t saved = dg_sp;
  // A read that failed is neither a short file nor a missing one: the
  // record completed from it would be saved over the player's file.
  const dos_read_watch watch;
  uint16_t name = INTRO_CTRL_NAME;
  uint16_t fp = open_in_folder(name, INTRO_CTRL_MODE);
  if (!fp) {
    name = INTRO_CTRL_NAME_ALT;
    fp = rtl_fopen(name, INTRO_CTRL_MODE_ALT);
  }
  dg_sp = saved;
  if (!fp) return 0;
  const uint16_t got = rtl_fread(r, 1, CTRL_REC_BYTES, fp);
  rtl_fclose(fp);
  if (watch.failed()) file_read_stop("control_load", name);
  if (got >= CTRL_REC_BYTES) return 1;
  // A short record keeps what it holds: the switches and block 0 that it
  // lacks are completed (the adapter and driver words stay 0 when missing).
  for (uint16_t b = got; b < CTRL_CAL0; ++b)
    if (b >= CTRL_JOYSTICK) ds_wr8(static_cast<uint16_t>(r + b), 1);
  for (uint16_t b = got > CTRL_CAL0 ? got : CTRL_CAL0; b < CTRL_CAL1; ++b)
    ds_wr8(static_cast<uint16_t>(r + b), cal_default_byte(b));
  return 1;
}

int16_t control_load_shell() {
  const uint16_t r = rec();
  if (file_read_kept("control_load", LM_CTRL_NAME, r, CTRL_REC_BYTES) != CTRL_REC_BYTES)
    assert_unported("control_load", LM_CTRL_LOAD_LINE, LM_CTRL_NAME);
  auto cal = [&](int i) { return ds_rd16(static_cast<uint16_t>(r + CTRL_CAL0 + 2 * i)); };
  if (cal(2) == cal(0) || cal(5) == cal(3))
    for (int i = 0; i < CTRL_CAL_WORDS; ++i)
      ds_wr16(static_cast<uint16_t>(r + CTRL_CAL0 + 2 * i), static_cast<uint16_t>(CTRL_CAL_DEFAULT[i]));
  return 0;
}

}  // namespace

void assert_unported(const char* routine, uint16_t line, uint16_t name) {
  host_fatal("%s: assertion at line %u for %s (the module name is not ported)", routine, line, text_at(name).c_str());
}

int16_t control_load() { return prog_current_id() == PROG_INTRO ? control_load_intro() : control_load_shell(); }

void control_save() {
  if (prog_current_id() != PROG_INTRO) {
    file_write(LM_CTRL_SAVE_NAME, rec(), CTRL_REC_BYTES);
    return;
  }
  // The intro's own write, through a temporary beside the file as the
  // shell's: a cut control file would stop the next shell start.
  StackMark mark;
  const uint16_t prefix = layout_var(G_data_prefix);
  const uint16_t path = stk_alloc(uint32_t{rtl_strlen(prefix)} + rtl_strlen(INTRO_CTRL_SAVE_NAME) + 1);
  rtl_strcpy(path, prefix);
  rtl_strcat(path, INTRO_CTRL_SAVE_NAME);
  file_replace_out out;
  if (!file_replace_open_at(path, INTRO_CTRL_SAVE_MODE, &out))
    assert_unported("control_save", INTRO_CTRL_SAVE_LINE, INTRO_CTRL_SAVE_NAME);
  file_replace_put(&out, rec(), CTRL_REC_BYTES);
  const char* what = nullptr;
  if (file_replace_commit(&out, &what) != file_replace_result::done)
    file_replace_stop("control_save", INTRO_CTRL_SAVE_NAME, what);
}
