// Start-up and exit step of the DOS programs' run-time library.
#include "dos/rtl_start.h"

#include "core/host/host.h"
#include "core/layout.h"
#include "core/lib_cells.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/dos_file.h"
#include "dos/near_heap.h"
#include "dos/rtl_stdio.h"
#include "dos/rtl_time.h"

namespace {

[[noreturn]] void setenvp_out_of_memory() { host_fatal(RTL_SETENVP_NOMEM, prog_current()->exe_name); }

// The environment block the runner built, copied into a near heap block,
// and the array of near pointers to its strings (up to the empty string),
// ended by 0. The array never holds more pointers than its block has room
// for, nor does the walk leave the copy.
void setenvp() {
  const uint16_t len = ds_rd16(DS_ENV_LEN);
  const uint16_t seg = ds_rd16(DS_ENV_SEG);
  const uint16_t copy = rtl_malloc(len);
  if (copy == 0) setenvp_out_of_memory();
  for (uint16_t i = 0; i < len; ++i) ds_wr8(static_cast<uint16_t>(copy + i), fp_rd8(seg, i));

  const uint16_t vec_size = ds_rd16(DS_ENV_VEC);
  const uint16_t vec = rtl_malloc(vec_size);
  if (vec == 0) setenvp_out_of_memory();
  const uint16_t room = static_cast<uint16_t>(vec_size / 2);
  uint16_t n = 0;
  uint16_t pos = 0;
  while (pos < len && ds_rd8(static_cast<uint16_t>(copy + pos)) != 0 && n + 1 < room) {
    ds_wr16(static_cast<uint16_t>(vec + 2 * n++), static_cast<uint16_t>(copy + pos));
    while (pos < len && ds_rd8(static_cast<uint16_t>(copy + pos)) != 0) ++pos;
    ++pos;
  }
  if (room > 0) ds_wr16(static_cast<uint16_t>(vec + 2 * n), 0);
  ds_wr16(layout_var(G_environ), vec);
  ds_wr16(DS_ENVP, vec);
}

}  // namespace

// The DOS handle table starts afresh for every program, so that host files
// a program left open are closed. The flight program keeps no environment
// copy and never reads the time zone.
void rtl_c0_start() {
  dos_prog_start();
  if (prog_current_id() == PROG_KV) {
    ds_wr16(KV_START_WORD_OFF, KV_START_WORD);
    rtl_setupio();
    return;
  }
  rtl_setupio();
  setenvp();
  rtl_tzset();
}

void rtl_c0_exit() { rtl_exit_streams(); }

namespace {
[[maybe_unused]] const bool rtl_start_prog_hooks = [] {
  prog_hook_register(PROG_AT_START, PROG_HOOK_RTL, rtl_c0_start);
  prog_hook_register(PROG_AT_EXIT, PROG_HOOK_RTL, rtl_c0_exit);
  return true;
}();
}  // namespace
