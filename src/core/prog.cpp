// The runner of the three DOS programs: one program at a time is loaded
// into the emulated machine and prepared as DOS and the programs' start-up
// code would have prepared it, its main routine runs, and its exit comes
// back to the chain loop as a return value. The devices and the run-time
// library are reached through the table of per-program hooks they register.
// Also the divide trap and the programs' Windows probes.
#include "core/prog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/layout.h"
#include "core/lib_cells.h"
#include "core/mem.h"
#include "core/selftest.h"

namespace {

// The running program.
const program_desc* cur = nullptr;
int exit_code = 0;
constexpr int ATEXIT_MAX = 32;
int atexit_count = 0;
prog_atexit_fn atexit_fns[ATEXIT_MAX];

constexpr size_t RUN_MSG_SIZE = 256;

// What DOS and the programs' start-up code leave in the machine.
constexpr const char* INSTALL_PATH = "C:\\KESTROM\\VRNH";
constexpr size_t TAIL_MAX = 127;      // command tail kept
constexpr size_t PSP_TAIL_MAX = 126;  // of which the PSP holds
constexpr size_t PROG_PATH_MAX = 79;
constexpr int ARGV_MAX = 16;  // entries, the program path counted
constexpr uint16_t MEM_TOP_SEG = 0xA000;
constexpr uint16_t FULL_DGROUP_PARAS = 0x1000;
constexpr uint16_t STACK_MIN = 512;

// The environment block: two strings, the end of the strings, the count of
// the strings that follow (1) and the program path.
constexpr char ENV_STRINGS[] = "COMSPEC=C:\\COMMAND.COM\0PATH=C:\\DOS\0";
constexpr uint16_t ENV_LEN = sizeof ENV_STRINGS;  // both strings and the final NUL: 36
static_assert(ENV_LEN == 36);
constexpr uint16_t ENV_PATH_OFF = ENV_LEN + 2;

// Program segment prefix.
constexpr uint16_t PSP_INT20 = 0x00;
constexpr uint16_t PSP_MEM_TOP = 0x02;
constexpr uint16_t PSP_ENV_SEG = 0x2C;
constexpr uint16_t PSP_TAIL_LEN = 0x80;
constexpr uint16_t PSP_TAIL = 0x81;

// (2 x index of the last environment string + 10) rounded down to 8.
constexpr uint16_t ENV_VEC_SIZE = (2 * 1 + 10) & ~7;
constexpr uint16_t DOS_VERSION = 5;  // major 5, minor 0

constexpr uint16_t KV_WEAPON_VIEW = 0x5E3C;

void lin_copy(uint32_t lin, const void* src, size_t n) {
  std::memcpy(mem_range(lin, static_cast<uint32_t>(n)), src, n);
}

// Leaves the program when prog_run is left by anything but its own return
// point (a fatal error turned into an exception by a test's sink).
struct leave_on_unwind {
  bool armed = true;
  ~leave_on_unwind() {
    if (armed) prog_leave();
  }
};

// The command tail: the tail text, then " -n" and the install path with a
// backslash; at most 127 characters.
std::string command_tail(const char* tail) {
  char t[TAIL_MAX + 1];
  std::snprintf(t, sizeof t, "%s%s -n%s\\", *tail ? " " : "", tail, INSTALL_PATH);
  return t;
}

// Environment block at 01D0h; returns the program path written into it.
std::string build_environment(const program_desc& row) {
  const uint32_t env = seg_lin(SEG_ENV, 0);
  lin_copy(env, ENV_STRINGS, ENV_LEN);
  lin_wr16(env + ENV_LEN, 1);
  char path[PROG_PATH_MAX + 1];
  std::snprintf(path, sizeof path, "%s\\%s", INSTALL_PATH, row.exe_name);
  lin_copy(env + ENV_PATH_OFF, path, std::strlen(path) + 1);
  return path;
}

void build_psp(const std::string& tail) {
  const uint32_t psp = seg_lin(SEG_PSP, 0);
  lin_wr8(psp + PSP_INT20, 0xCD);
  lin_wr8(psp + PSP_INT20 + 1, 0x20);
  lin_wr16(psp + PSP_MEM_TOP, MEM_TOP_SEG);
  lin_wr16(psp + PSP_ENV_SEG, SEG_ENV);
  const size_t n = std::min(tail.size(), PSP_TAIL_MAX);
  lin_wr8(psp + PSP_TAIL_LEN, static_cast<uint8_t>(n));
  lin_copy(psp + PSP_TAIL, tail.data(), n);
  lin_wr8(psp + PSP_TAIL + static_cast<uint32_t>(n), 0x0D);
}

// Sizes the data segment: stack at least 512 bytes, heap and BSS; returns
// the number of paragraphs it gets. Stops the game when it cannot fit.
uint16_t size_dgroup(const program_desc& row, uint16_t dgroup) {
  uint16_t stack = fp_rd16(dgroup, row.stklen_off);
  if (stack < STACK_MIN) {
    stack = STACK_MIN;
    fp_wr16(dgroup, row.stklen_off, stack);
  }
  const uint16_t heap = fp_rd16(dgroup, row.heaplen_off);
  const uint32_t need = uint32_t{heap} + row.bss_end + stack;
  if (need > 0xFFFF) host_fatal("%s: DGROUP too large", row.exe_name);
  const uint32_t avail = dgroup < MEM_TOP_SEG ? uint32_t{MEM_TOP_SEG} - dgroup : 0;
  uint32_t paras = need / 16 + 1;
  if (paras > avail) host_fatal("%s: not enough memory", row.exe_name);
  if (heap == 0) paras = std::min<uint32_t>(avail, FULL_DGROUP_PARAS);
  return static_cast<uint16_t>(paras);
}

// Copies a string with its NUL onto the data segment's software stack.
uint16_t push_string(const char* s, size_t n) {
  const uint16_t off = stk_alloc(static_cast<uint32_t>(n + 1));
  for (size_t i = 0; i < n; ++i) ds_wr8(static_cast<uint16_t>(off + i), static_cast<uint8_t>(s[i]));
  ds_wr8(static_cast<uint16_t>(off + n), 0);
  return off;
}

// The argument vector on the data segment's stack: the program path, then
// the tail's words split at blanks and tabs, at most 16 entries in all.
// Returns argc; *vec receives the vector's offset.
int build_argv(const std::string& path, const std::string& tail, uint16_t* vec) {
  std::string words[ARGV_MAX];
  int argc = 0;
  words[argc++] = path;
  size_t i = 0;
  while (argc < ARGV_MAX) {
    while (i < tail.size() && (tail[i] == ' ' || tail[i] == '\t')) ++i;
    if (i == tail.size()) break;
    const size_t start = i;
    while (i < tail.size() && tail[i] != ' ' && tail[i] != '\t') ++i;
    words[argc++] = tail.substr(start, i - start);
  }
  uint16_t offs[ARGV_MAX];
  for (int k = argc - 1; k >= 0; --k) offs[k] = push_string(words[k].data(), words[k].size());
  *vec = stk_alloc(static_cast<uint32_t>((argc * 2 + 2) & 0x1FE));
  for (int k = 0; k < argc; ++k) ds_wr16(static_cast<uint16_t>(*vec + 2 * k), offs[k]);
  ds_wr16(static_cast<uint16_t>(*vec + 2 * argc), 0);
  return argc;
}

// The hooks of each moment, kept in order. Constant-initialised, so that
// static initialisers may register before this file's own run.
constexpr int HOOKS_MAX = 32;
prog_hook hooks[PROG_MOMENTS][HOOKS_MAX];
int hook_count[PROG_MOMENTS];

}  // namespace

// ---- The table and the running program ------------------------------------------

const program_desc* prog_desc(int id) {
  if (id < 1 || id > PROG_COUNT) host_fatal("no program %d", id);
  return &progs[id - 1];
}

int prog_current_id() { return cur ? static_cast<int>(cur->id) : 0; }
const program_desc* prog_current() { return cur; }

void prog_enter(const program_desc& row, uint16_t stack_top) {
  cur = &row;
  prog_layout = row.layout;
  cur_dgroup = static_cast<uint16_t>(row.dgroup_para + SEG_LOAD);
  dg_sp = stack_top;
  exit_code = 0;
  atexit_count = 0;
}

void prog_leave() {
  cur = nullptr;
  prog_layout = nullptr;
}

void prog_test_set_current(int id) {
  if (id == 0)
    prog_leave();
  else
    prog_enter(*prog_desc(id), 0);
}

// ---- Loading and running -------------------------------------------------------

bool read_program(const program_desc& row, exe_image* out, char* msg, size_t msg_size) {
  const std::optional<std::string> path = host_game_path(row.exe_name, false);
  if (!path) {
    std::snprintf(msg, msg_size, "%s not found in the game folder %s", row.exe_name, host_game_dir());
    return false;
  }
  if (!mem_read_exe(path->c_str(), row.flatten_overlays != 0, out, msg, msg_size)) return false;
  if (out->image_len != row.image_size) {
    std::snprintf(msg, msg_size, "%s: load image is %05X bytes, expected %05X (CD version 1.2)", row.exe_name,
                  out->image_len, row.image_size);
    mem_free_exe(out);
    return false;
  }
  const uint32_t at = uint32_t{row.dgroup_para} * 16 + row.signature_off;
  const size_t len = std::strlen(row.signature);
  if (at > out->image_len || len > out->image_len - at || std::memcmp(out->image.data() + at, row.signature, len) != 0) {
    std::snprintf(msg, msg_size, "%s is not the expected build (\"%s\" not at DS:%04X)", row.exe_name, row.signature,
                  row.signature_off);
    mem_free_exe(out);
    return false;
  }
  return true;
}

int prog_run(int id, const char* tail_text) {
  const program_desc& row = *prog_desc(id);
  exe_image img;
  char msg[RUN_MSG_SIZE];
  if (!read_program(row, &img, msg, sizeof msg)) host_fatal("%s", msg);

  const auto dgroup = static_cast<uint16_t>(row.dgroup_para + SEG_LOAD);
  mem_place_image(img);
  mem_free_exe(&img);
  codeptr_clear_abs();
  platform_prog_start();
  dos_arena_reset(SEG_PSP, SEG_ARENA_END, row.short_name);

  const std::string tail = command_tail(tail_text ? tail_text : "");
  const std::string path = build_environment(row);
  build_psp(tail);
  fp_wr16(dgroup, DS_DOS_MAJOR, DOS_VERSION);
  fp_wr16(dgroup, DS_PSP, SEG_PSP);
  fp_wr16(dgroup, DS_ENV_SEG, SEG_ENV);
  fp_wr16(dgroup, DS_MEM_TOP, MEM_TOP_SEG);
  fp_wr16(dgroup, DS_ENV_LEN, ENV_LEN);
  fp_wr16(dgroup, DS_ENV_VEC, ENV_VEC_SIZE);

  const uint16_t paras = size_dgroup(row, dgroup);
  const auto top = static_cast<uint16_t>(dgroup + paras);
  fp_wr16(dgroup, DS_TOP_A0, top);
  fp_wr16(dgroup, DS_TOP_A4, top);
  if (!dos_mem_resize(SEG_PSP, static_cast<uint16_t>(top - SEG_PSP), nullptr))
    host_fatal("%s: cannot shrink the program block", row.exe_name);

  prog_enter(row, static_cast<uint16_t>(paras * 16u));
  leave_on_unwind guard;
  if (row.bss_end > row.bss_start)
    std::memset(mem_range(seg_lin(cur_dgroup, row.bss_start), row.bss_end - row.bss_start), 0,
                row.bss_end - row.bss_start);
  ds_wr32(DS_START_TICKS, lin_rd32(MM_BIOS_TICKS));
  uint16_t vec = 0;
  const int argc = build_argv(path, tail, &vec);
  ds_wr16(DS_ARGC, static_cast<uint16_t>(argc));
  ds_wr16(DS_ARGV, vec);
  ds_wr16(DS_ENVP, 0);
  if (host_trace())
    host_tracef("[prog] %s: image at %04X, DGROUP %04X, top %04X, largest free %u bytes, tail \"%s\"\n", row.exe_name,
                SEG_LOAD, cur_dgroup, top, unsigned{dos_mem_largest()} * 16, tail.c_str());

  // The return point: prog_exit unwinds the program's calls to here.
  try {
    prog_hooks_run(PROG_AT_START);
    platform_dev_test();
    prog_exit(row.main(argc, vec));
  } catch (const prog_exit_unwind&) {
  }
  guard.armed = false;
  platform_prog_end();
  codeptr_clear_abs();
  prog_leave();
  host_tracef("[prog] %s exit(%d)\n", row.exe_name, exit_code);
  return exit_code & 0xFF;
}

void prog_exit(int code) {
  if (!cur) host_fatal("prog_exit(%d) with no program running", code);
  while (atexit_count > 0) atexit_fns[--atexit_count]();
  prog_hooks_run(PROG_AT_EXIT);
  exit_code = code;
  throw prog_exit_unwind{code};
}

int prog_atexit(prog_atexit_fn fn) {
  if (atexit_count >= ATEXIT_MAX) return 1;
  atexit_fns[atexit_count++] = fn;
  return 0;
}

// ---- Per-program hooks ------------------------------------------------------------

void prog_hook_register(prog_moment at, int order, prog_hook_fn fn) {
  prog_hook* list = hooks[at];
  int& n = hook_count[at];
  int i = 0;
  while (i < n && list[i].order < order) ++i;
  if (i < n && list[i].order == order) host_fatal("program hook %d registered twice", order);
  if (n == HOOKS_MAX) host_fatal("program hook table full");
  std::copy_backward(list + i, list + n, list + n + 1);
  list[i] = {order, fn};
  ++n;
}

const prog_hook* prog_hooks(prog_moment at, int* n) {
  *n = hook_count[at];
  return hooks[at];
}

void prog_hooks_run(prog_moment at) {
  for (int i = 0; i < hook_count[at]; ++i) hooks[at][i].fn();
}

void platform_prog_start() { prog_hooks_run(PROG_AT_LOAD); }
void platform_prog_end() { prog_hooks_run(PROG_AT_END); }

uint8_t kv_flag_5e3c_get() { return ds_rd8(KV_WEAPON_VIEW); }

// ---- Divide trap ------------------------------------------------------------------------

void divzero_install() {
  ds_wr8(layout_var(G_divz_installed), 1);
  ds_wr16(layout_var(G_divz_old_off), lin_rd16(0));
  ds_wr16(layout_var(G_divz_old_seg), lin_rd16(2));
  const far_ptr isr = codeptr_far_shared(F_divzero_isr);
  lin_wr16(0, far_off(isr));
  lin_wr16(2, far_seg(isr));
}

void divzero_restore() {
  const uint16_t installed = layout_var(G_divz_installed);
  if (ds_rd8(installed)) ds_wr8(installed, 0);
}

// The emulation never raises interrupt 0: divisions are guarded where they
// happen.
int divzero_isr() { return div_unreachable("divzero_isr: a hardware divide trap (not modelled)"); }

// ---- Windows probes -----------------------------------------------------------------------

int win_detect() { return 0; }
void win_task_switch() {}
void win_critical_section() {}
void win_switch_out() {}
void win_clip_put() {}
void empty_5c92() {}
