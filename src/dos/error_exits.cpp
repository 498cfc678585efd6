// The DOS programs' error exits shared by all three programs.
#include "dos/error_exits.h"

#include <cstring>

#include "core/layout.h"
#include "core/prog.h"
#include "dos/mains.h"
#include "dos/platform.h"
#include "dos/volume.h"

namespace {

// Set by the exits that report a failure, read by the game's main routine.
bool taken = false;

constexpr uint16_t INTRO_SOUND_DRV_KEEP = 3;  // quit leaves the sound alone for this driver

// Copies the far string at src to the near offset dst: at most max - 1
// characters and the terminator.
void copy_far_to_near(uint16_t dst, far_ptr src, uint32_t max) {
  uint32_t i = 0;
  for (; i + 1 < max; ++i) {
    const uint8_t c = fp_rd8(far_seg(src), static_cast<uint16_t>(far_off(src) + i));
    if (c == 0) break;
    ds_wr8(static_cast<uint16_t>(dst + i), c);
  }
  ds_wr8(static_cast<uint16_t>(dst + i), 0);
}

uint16_t near_strlen(uint16_t s) {
  uint16_t n = 0;
  while (n < 0xFFFF && ds_rd8(static_cast<uint16_t>(s + n)) != 0) ++n;
  return n;
}

// The flight program's module base name on the data-segment stack: after
// the last backslash, cut at the first '.', upper-cased.
uint16_t module_base_name(far_ptr module) {
  const uint16_t s = far_to_near_str(module);
  const uint16_t len = near_strlen(s);
  uint16_t from = 0;
  for (uint16_t i = 0; i < len; ++i)
    if (ds_rd8(static_cast<uint16_t>(s + i)) == '\\') from = static_cast<uint16_t>(i + 1);
  const auto n = static_cast<uint16_t>(len - from);
  const uint16_t out = stk_alloc(uint32_t{n} + 1);
  uint16_t k = 0;
  for (; k < n; ++k) {
    uint8_t c = ds_rd8(static_cast<uint16_t>(s + from + k));
    if (c == '.') break;
    if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 'a' + 'A');
    ds_wr8(static_cast<uint16_t>(out + k), c);
  }
  ds_wr8(static_cast<uint16_t>(out + k), 0);
  return out;
}

// The mission shell's state lines of the mission being generated.
void lm_state_lines() {
  for (const lm_state_line& l : LM_ASSERT_STATE) {
    switch (l.kind) {
      case lm_state_kind::word:
        rtl_printf(l.format, {ds_rd16(l.value)});
        break;
      case lm_state_kind::sbyte:
        rtl_printf(l.format, {static_cast<int8_t>(ds_rd8(l.value))});
        break;
      case lm_state_kind::ubyte:
        rtl_printf(l.format, {ds_rd8(l.value)});
        break;
    }
  }
}

[[noreturn]] void leave_failed(uint16_t saved_sp) {
  dg_sp = saved_sp;
  taken = true;
  prog_exit(0);
}

}  // namespace

void assert_fail(far_ptr module, uint16_t line, uint16_t text) {
  const uint16_t saved_sp = dg_sp;
  switch (prog_current_id()) {
    case PROG_INTRO: {
      vol_shutdown();
      sys_shutdown();
      dev_snd_unload(0);
      dev_gfx_restore_text();
      rtl_printf(INTRO_ASSERT_HEAD);
      const uint16_t name = stk_alloc(INTRO_ASSERT_MODULE_BYTES);
      copy_far_to_near(name, module, INTRO_ASSERT_MODULE_BYTES);
      rtl_printf(INTRO_ASSERT_LINE, {name, line, text ? text : INTRO_ASSERT_DEFAULT});
      break;
    }
    case PROG_LM:
      lm_shutdown();
      dev_snd_unload(0);
      dev_gfx_restore_text();
      rtl_printf(LM_ASSERT_HEAD);
      copy_far_to_near(LM_ASSERT_MODULE, module, 0x10000);
      rtl_printf(LM_ASSERT_LINE, {LM_ASSERT_MODULE, line, text ? text : LM_ASSERT_DEFAULT});
      lm_state_lines();
      break;
    case PROG_KV:
      dev_sx_shutdown();
      dev_gfx_restore_text();
      rtl_printf(KV_ASSERT_HEAD1);
      rtl_printf(KV_ASSERT_HEAD2);
      rtl_printf(KV_ASSERT_LINE, {module_base_name(module), line, text ? text : KV_ASSERT_DEFAULT});
      int24_restore();
      sys_shutdown();
      break;
    default:
      break;  // no program runs: prog_exit stops the game
  }
  leave_failed(saved_sp);
}

void assert_fail0(far_ptr module, uint16_t line) { assert_fail(module, line, 0); }

void fatal_error(uint16_t format, const dos_args& args) {
  const uint16_t saved_sp = dg_sp;
  if (prog_current_id() == PROG_LM) {
    lm_shutdown();
  } else if (prog_current_id() == PROG_INTRO) {
    vol_shutdown();
    sys_shutdown();
  }
  dev_snd_shutdown();
  dev_gfx_restore_text();
  if (format != 0) {
    uint16_t words[FATAL_ERROR_MAX_WORDS];
    uint16_t n = rtl_va_count(format);
    if (n > FATAL_ERROR_MAX_WORDS) n = FATAL_ERROR_MAX_WORDS;
    for (uint16_t i = 0; i < n; ++i) words[i] = args.word(i);
    rtl_vprintf(format, rtl_va_words(format, words, n));
    rtl_printf(lit("\n"));
  }
  leave_failed(saved_sp);
}

void fatal_disk_full() {
  const uint16_t saved_sp = dg_sp;
  dev_sx_shutdown();
  dev_gfx_restore_text();
  const uint16_t line = lit("%s\n");
  for (int i = 0; i < KV_DISK_FULL_LINES; ++i)
    rtl_printf(line, {ds_rd16(static_cast<uint16_t>(KV_DISK_FULL_PTRS + 2 * i))});
  int24_restore();
  sys_shutdown();
  leave_failed(saved_sp);
}

void quit(uint16_t flag) {
  vol_shutdown();
  sys_shutdown();
  if (flag == 0) {
    dev_snd_shutdown();
    dev_gfx_restore_text();
    prog_exit(0);
  }
  if (ds_rd16(INTRO_CFG_SOUND_DRV) != INTRO_SOUND_DRV_KEEP) dev_snd_shutdown();
  dev_gfx_restore_text();
  prog_exit(3);
}

// A string longer than the ring would run over the data behind it: such a
// string is cut to the ring's 511 characters.
uint16_t far_to_near_str(far_ptr s) {
  if (far_seg(s) == cur_dgroup) return far_off(s);
  uint32_t len = 0;
  while (len < KV_NEAR_RING_BYTES - 1u && fp_rd8(far_seg(s), static_cast<uint16_t>(far_off(s) + len)) != 0) ++len;
  uint32_t pos = ds_rd16(KV_NEAR_RING_POS);
  if (pos + len + 1 > KV_NEAR_RING_BYTES) pos = 0;
  const auto dst = static_cast<uint16_t>(KV_NEAR_RING + pos);
  copy_far_to_near(dst, s, len + 1);
  ds_wr16(KV_NEAR_RING_POS, static_cast<uint16_t>(pos + len + 1));
  return dst;
}

uint16_t lit(const char* s) {
  const size_t n = std::strlen(s);
  const uint16_t off = stk_alloc(static_cast<uint32_t>(n + 1));
  for (size_t i = 0; i <= n; ++i) ds_wr8(static_cast<uint16_t>(off + i), static_cast<uint8_t>(s[i]));
  return off;
}

uint16_t ds_lit(const char* s) { return lit(s); }

uint16_t stack_left() {
  const uint32_t sp = dg_sp == 0 ? 0x10000u : dg_sp;
  const uint32_t stklen = ds_rd16(layout_var(G_Ustklen));
  if (sp - 4 + stklen < 0x10000u) return 0;
  return static_cast<uint16_t>(stklen + sp - 3);
}

void nop_far() {}
void empty_2494_01df() {}

// The intro's keyboard-break hook does nothing, as the DOS routine did.
void kbd_break_hook() {}

bool error_exit_taken() { return taken; }
void error_exit_clear() { taken = false; }
void error_exit_mark() { taken = true; }

namespace {
[[maybe_unused]] const bool error_exits_prog_hooks = [] {
  prog_hook_register(PROG_AT_LOAD, PROG_HOOK_ERROR_EXITS, error_exit_clear);
  return true;
}();
}  // namespace
