// The mission shell's 3D-library reports and stack check.
#include "world/shell_report.h"

#include "core/layout.h"
#include "core/prog.h"
#include "dos/error_exits.h"
#include "dos/platform.h"
#include "dos/rtl_printf.h"
#include "gfx/gfx_driver.h"
#include "world/r3d_assert.h"

namespace {

uint16_t next_buffer() {
  const auto t = static_cast<uint16_t>(ds_rd16(LM_NAME_TOGGLE) ^ 1);
  ds_wr16(LM_NAME_TOGGLE, t);
  return static_cast<uint16_t>(LM_NAME_BUFS + (t != 0 ? LM_NAME_BUF_BYTES : 0));
}

// Copies at most 79 bytes of the far string and the terminator.
uint16_t copy_to_buffer(far_ptr s) {
  const uint16_t buf = next_buffer();
  uint16_t i = 0;
  for (; i + 1 < LM_NAME_BUF_BYTES; ++i) {
    const uint8_t c = fp_rd8(far_seg(s), static_cast<uint16_t>(far_off(s) + i));
    if (c == 0) break;
    ds_wr8(static_cast<uint16_t>(buf + i), c);
  }
  ds_wr8(static_cast<uint16_t>(buf + i), 0);
  return buf;
}

// The end common to both reports: the stack report, the shut-down, and the
// program's end with code 0 that the chain of programs takes as its end.
// The DOS reports left as a success; the exit is marked as a failure, as
// the other error exits mark theirs.
[[noreturn]] void report_end(uint16_t saved_sp) {
  stack_report();
  sys_shutdown();
  dg_sp = saved_sp;
  error_exit_mark();
  prog_exit(0);
}

}  // namespace

uint16_t str_rotbuf(far_ptr s) { return copy_to_buffer(s); }

uint16_t src_name(far_ptr path) {
  const uint16_t buf = copy_to_buffer(path);
  uint16_t from = 0, len = 0;
  for (; ds_rd8(static_cast<uint16_t>(buf + len)) != 0; ++len)
    if (ds_rd8(static_cast<uint16_t>(buf + len)) == '\\') from = static_cast<uint16_t>(len + 1);
  uint16_t k = 0;
  for (uint16_t i = from; i < len; ++i, ++k) {
    uint8_t c = ds_rd8(static_cast<uint16_t>(buf + i));
    if (c == '.') break;
    if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 'a' + 'A');
    ds_wr8(static_cast<uint16_t>(buf + k), c);
  }
  ds_wr8(static_cast<uint16_t>(buf + k), 0);
  return buf;
}

void ts_fatal(far_ptr name, uint16_t line, uint16_t text) {
  const uint16_t saved = dg_sp;
  gfx_restore_text();
  rtl_printf(LM_FATAL_HEAD1);
  rtl_printf(LM_FATAL_HEAD2);
  rtl_printf(LM_FATAL_LINE, {src_name(name), line, text != 0 ? text : LM_FATAL_DEFAULT});
  report_end(saved);
}

void stack_overflow(far_ptr source, uint16_t line) {
  const uint16_t saved = dg_sp;
  gfx_restore_text();
  rtl_printf(LM_OVERFLOW_HEAD);
  rtl_printf(LM_OVERFLOW_SOURCE, {src_name(source)});
  rtl_printf(LM_OVERFLOW_LINE, {line});
  report_end(saved);
}

void stack_report() {
  rtl_printf(LM_STACK_HEAD);
  rtl_printf(LM_STACK_SOURCE_FMT, {src_name(ds_rd32(LM_STACK_SOURCE))});
  rtl_printf(LM_STACK_LINE_FMT, {ds_rd16(LM_STACK_LINE)});
  const uint32_t used = 0xFFFFu - ds_rd32(LM_STACK_LOWEST);
  rtl_printf(LM_STACK_USED_FMT, {dos_long{static_cast<int32_t>(used)}});
}

void stack_check(far_ptr source, uint16_t line) {
  const int32_t sp = dg_sp == 0 ? 0x10000 : dg_sp;
  if (sp < static_cast<int32_t>(ds_rd32(LM_STACK_LOWEST))) {
    ds_wr32(LM_STACK_LOWEST, static_cast<uint32_t>(sp));
    ds_wr32(LM_STACK_SOURCE, source);
    ds_wr16(LM_STACK_LINE, line);
  }
  const int32_t limit = static_cast<int32_t>(LM_STACK_MARGIN_END) - ds_rd16(layout_var(G_Ustklen));
  if (sp < limit) stack_overflow(source, line);
}

uint16_t stack_free() { return stack_left(); }
