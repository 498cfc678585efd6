// Fuzz target: control files of arbitrary bytes through both forms of
// control_load and through the flight program's prefs_load. The input's
// first byte selects the form and the rest is the file:
//   bit 3 clear: control_load; bit 0 the mission shell's form, else the
//     intro's; for the intro, bits 1-2 say which of its two names opens (0
//     the first, 1 only the second, 2 or 3 neither)
//   bit 3 set: prefs_load; bit 1 the preference file does not open, bit 2
//     the control file does not open; bits 4-5 the launch mode. Both files
//     that open hold the input's bytes.
//
// The intro's record must be the file's bytes, with only the bytes the file
// lacks completed (switches 6-12 to 1, calibration block 0 to its default),
// or all zero when no file opens; the shell's (files of at least 37 bytes,
// shorter ones end the game by design) the file's first 37 bytes with a
// degenerate block 0 replaced. prefs_load: the preference block is the
// file's first 16 bytes (unchanged when the file is shorter or missing),
// the control record the file's first bytes with the defaults after them,
// the calibration blocks, the joystick and mouse words and the control
// option words the record's, the preference file's first letter 'c' for a
// career flight, else 'm', and the flight told once. Nothing else of the
// data segment is written, and no file.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/control_file.h"
#include "dos/file_replace.h"
#include "dos/file_load.h"
#include "dos/kv_flight_hooks.h"
#include "dos/kv_main.h"
#include "dos/kv_shell_services.h"
#include "dos/platform.h"
#include "dos/volume.h"
#include "dos/rtl_conv.h"
#include "dos/rtl_stdio.h"
#include "dos/shell_files.h"
#include "memfile.h"
#include "program.h"
#include "read_fault_stubs.h"
#include "read_stop_stub.h"

namespace {

int g_prog = PROG_INTRO;
int g_opens_left = 0;  // rtl_fopen calls before the one that opens (-1: none opens)
constexpr uint16_t CHECK_END = 0xF000;  // the software stack's temporaries lie above

void put(uint16_t off, const char* s) {
  for (size_t i = 0; i <= std::strlen(s); ++i) ds_wr8(static_cast<uint16_t>(off + i), static_cast<uint8_t>(s[i]));
}

}  // namespace

int prog_current_id() { return g_prog; }

// The flight's side of prefs_load: told once; the exit's steps never run.
namespace {
int g_applied = 0;
[[noreturn]] void not_here() {
  fuzz_check(false, "prefs_load reached the flight program's exit");
  std::abort();
}
}  // namespace
void kv_controls_apply() { ++g_applied; }
void kv_simprefs_save() { not_here(); }
void kv_read_front() { not_here(); }
void kv_write_back() { not_here(); }
void kv_copy_screen() { not_here(); }
void kv_gfx_flip(uint16_t) { not_here(); }
void dev_sx_shutdown() { not_here(); }
void dev_gfx_restore_text() { not_here(); }
void vol_shutdown() { not_here(); }
void int24_restore() { not_here(); }
void sys_shutdown() { not_here(); }
uint16_t is_debug() { not_here(); }
void prog_exit(int) { not_here(); }
void kv_main_assert(uint16_t, uint16_t) { not_here(); }
file_replace_result file_replace_write(uint16_t, uint16_t, std::initializer_list<file_part>) { not_here(); }

uint16_t rtl_fopen(uint16_t, uint16_t) {
  if (g_opens_left < 0) return 0;
  if (g_opens_left-- > 0) return 0;
  return my_fopen(0, 0);
}
uint16_t rtl_fread(uint16_t buf, uint16_t size, uint16_t count, uint16_t fp) { return my_fread(buf, size, count, fp); }
int16_t rtl_fclose(uint16_t fp) { return my_fclose(fp); }
uint16_t rtl_fwrite(uint16_t, uint16_t, uint16_t, uint16_t) {
  fuzz_check(false, "control_load wrote a file");
  return 0;
}
uint16_t my_fwrite(uint16_t, uint16_t, uint16_t, uint16_t) {
  fuzz_check(false, "control_load wrote a file");
  return 0;
}
// The control file's writers (control_save, file_write) lie in the same
// files; the loads never reach them.
bool file_replace_open_at(uint16_t, uint16_t, file_replace_out*) {
  fuzz_check(false, "control_load wrote a file");
  return false;
}
bool file_replace_put(file_replace_out*, uint16_t, uint16_t) {
  fuzz_check(false, "control_load wrote a file");
  return false;
}
file_replace_result file_replace_commit(file_replace_out*, const char**) {
  fuzz_check(false, "control_load wrote a file");
  return file_replace_result::failed;
}
void file_replace_stop(const char*, uint16_t, const char*) {
  fuzz_check(false, "control_load wrote a file");
  std::abort();
}
uint16_t rtl_itoa(int16_t, uint16_t, int16_t) {
  fuzz_check(false, "control_load built a numbered name");
  return 0;
}

void fuzz_write_seeds(const std::string& dir) {
  std::string full;
  for (int i = 0; i < CTRL_REC_BYTES; ++i) full += static_cast<char>(i * 7);
  fuzz_write_seed(dir, "intro_full", "\x00", full);
  fuzz_write_seed(dir, "intro_short", "\x00", full.substr(0, 10));
  fuzz_write_seed(dir, "intro_alt", "\x02", full.substr(0, 20));
  fuzz_write_seed(dir, "intro_none", "\x04", "");
  fuzz_write_seed(dir, "shell", "\x01", full);
  fuzz_write_seed(dir, "prefs_career", "\x18", full);
  fuzz_write_seed(dir, "prefs_short", "\x28", full.substr(0, 20));
  fuzz_write_seed(dir, "prefs_no_prefs", "\x0A", full);
  fuzz_write_seed(dir, "prefs_none", "\x0E", "");
}

namespace {

void put_near(std::vector<uint8_t>& ds, uint16_t at, const uint8_t* b, size_t n) {
  for (size_t i = 0; i < n; ++i) ds[static_cast<uint16_t>(at + i)] = b[i];
}

void fuzz_prefs(uint8_t sel, const uint8_t* file, size_t n) {
  g_prog = PROG_KV;
  fuzz_enter_program([](layout_table&) {});
  memfile::load(file, n, false, (sel >> 1) & 3u);
  const auto launch = static_cast<uint16_t>((sel >> 4) & 3);
  put(KV_PREFS_NAME, "xPREF.DAT");
  put(KV_CONTROL_NAME, "CTL.DAT");
  put(KV_READ_MODE, "rb");
  ds_wr16(KV_LAUNCH_MODE, launch);
  uint8_t defaults[CONTROL_BYTES];
  for (uint16_t i = 0; i < CONTROL_BYTES; ++i) {
    defaults[i] = static_cast<uint8_t>(0xA0 + 3 * i);
    ds_wr8(static_cast<uint16_t>(KV_CONTROL_DEFAULTS + i), defaults[i]);
  }
  const uint16_t rec = layout_var(G_control_prf);
  for (uint16_t i = 0; i < CONTROL_BYTES; ++i) ds_wr8(static_cast<uint16_t>(rec + i), static_cast<uint8_t>(0xE0 + i));
  for (uint16_t i = 0; i < PREFS_BYTES; ++i) ds_wr8(static_cast<uint16_t>(KV_PREFS + i), static_cast<uint8_t>(0x70 + i));
  std::vector<uint8_t> want(0x10000);
  std::memcpy(want.data(), mem_range(seg_lin(cur_dgroup, 0), CHECK_END), CHECK_END);
  g_applied = 0;

  prefs_load();

  // The expected data segment, written in the rules' order.
  const bool prefs_opens = (sel & 2) == 0, control_opens = (sel & 4) == 0;
  want[KV_PREFS_NAME] = launch == LAUNCH_CAREER ? 'c' : 'm';
  if (prefs_opens && n >= PREFS_BYTES) put_near(want, KV_PREFS, file, PREFS_BYTES);
  uint8_t control[CONTROL_BYTES];
  const size_t got = control_opens ? std::min<size_t>(n, CONTROL_BYTES) : 0;
  for (size_t i = 0; i < CONTROL_BYTES; ++i) control[i] = i < got ? file[i] : defaults[i];
  put_near(want, rec, control, CONTROL_BYTES);
  put_near(want, calib_ptr(0), control + CONTROL_CALIB0, CALIB_BLOCK_BYTES);
  put_near(want, calib_ptr(1), control + CONTROL_CALIB1, CALIB_BLOCK_BYTES);
  auto word = [&](uint16_t at, uint8_t b) {
    const auto v = static_cast<uint16_t>(static_cast<int16_t>(static_cast<int8_t>(b)));
    want[at] = static_cast<uint8_t>(v);
    want[static_cast<uint16_t>(at + 1)] = static_cast<uint8_t>(v >> 8);
  };
  word(KV_JOY_FLIGHT, control[CONTROL_JOY_FLIGHT]);
  word(KV_MOUSE_ON, control[CONTROL_MOUSE]);

  fuzz_check(std::memcmp(mem_range(seg_lin(cur_dgroup, 0), CHECK_END), want.data(), CHECK_END) == 0,
             "prefs_load writes its blocks and nothing else");
  for (const control_option_word& w : KV_CONTROL_OPTIONS)
    fuzz_check(lin_rd16(w.linear) == static_cast<uint16_t>(static_cast<int16_t>(static_cast<int8_t>(control[w.byte]))),
               "a control option word is its byte sign-extended");
  fuzz_check(g_applied == 1, "the flight is told of the options once");
  fuzz_check(!memfile::is_open, "the files are closed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t sel = data[0];
  const uint8_t* file = data + 1;
  const size_t n = size - 1;
  if (sel & 8) {
    fuzz_prefs(sel, file, n);
    return 0;
  }
  g_prog = (sel & 1) ? PROG_LM : PROG_INTRO;
  if (g_prog == PROG_LM && n < CTRL_REC_BYTES) return 0;
  const int opens = (sel >> 1) & 3;
  g_opens_left = opens == 0 ? 0 : opens == 1 ? 1 : -1;

  fuzz_enter_program([](layout_table&) {});
  memfile::load(file, n, false);
  put(INTRO_CTRL_NAME, "CTL.DAT");
  put(INTRO_CTRL_MODE, "rb");
  put(INTRO_CTRL_NAME_ALT, "CTL2.DAT");
  put(INTRO_CTRL_MODE_ALT, "rb");
  put(LM_CTRL_NAME, "CTL.DAT");
  put(LM_READ_MODE, "rb");
  put(layout_var(G_data_prefix), "C:\\G\\");
  const uint16_t rec = layout_var(G_control_prf);
  for (uint16_t i = 0; i < CTRL_REC_BYTES; ++i) ds_wr8(static_cast<uint16_t>(rec + i), static_cast<uint8_t>(0xE0 + i));
  const uint8_t* ds = mem_range(seg_lin(cur_dgroup, 0), CHECK_END);
  const std::vector<uint8_t> before(ds, ds + CHECK_END);

  const int16_t r = control_load();

  // The expected record, from the rules.
  std::vector<uint8_t> want(CTRL_REC_BYTES, 0);
  auto cal_byte = [](size_t b) {
    const auto w = static_cast<uint16_t>(CTRL_CAL_DEFAULT[(b - CTRL_CAL0) / 2]);
    return static_cast<uint8_t>((b - CTRL_CAL0) % 2 ? w >> 8 : w);
  };
  if (g_prog == PROG_LM) {
    fuzz_check(r == 0, "the shell's control_load gives 0");
    for (size_t b = 0; b < CTRL_REC_BYTES; ++b) want[b] = file[b];
    auto word = [&](int i) { return uint16_t(want[CTRL_CAL0 + 2 * i] | want[CTRL_CAL0 + 2 * i + 1] << 8); };
    if (word(2) == word(0) || word(5) == word(3))
      for (size_t b = CTRL_CAL0; b < CTRL_CAL1; ++b) want[b] = cal_byte(b);
  } else if (opens >= 2) {
    fuzz_check(r == 0, "no control file gives 0");
  } else {
    fuzz_check(r == 1, "a control file gives 1");
    for (size_t b = 0; b < CTRL_REC_BYTES; ++b) {
      if (b < n)
        want[b] = file[b];
      else if (n < CTRL_REC_BYTES && b >= CTRL_JOYSTICK && b < CTRL_CAL0)
        want[b] = 1;
      else if (n < CTRL_REC_BYTES && b >= CTRL_CAL0 && b < CTRL_CAL1)
        want[b] = cal_byte(b);
    }
  }
  for (uint32_t i = 0; i < CTRL_REC_BYTES; ++i)
    fuzz_check(ds[rec + i] == want[i], "the record is the file's bytes plus defaults");
  fuzz_each_change(ds, before.data(), CHECK_END, [&](uint32_t i) {
    fuzz_check(i >= rec && i < rec + CTRL_REC_BYTES, "nothing else of the data segment is written");
  });
  fuzz_check(!memfile::is_open, "the file is closed");
  return 0;
}
