// The program table and the runner of the three DOS programs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/exe_loader.h"
#include "core/layout.h"

// Program ids: also the exit codes that name the next program of the chain.
inline constexpr int PROG_INTRO = 1;
inline constexpr int PROG_LM = 2;
inline constexpr int PROG_KV = 3;
inline constexpr int PROG_COUNT = 3;

// A program's main routine: (argc, near offset of the argument vector).
using prog_main_fn = int (*)(int argc, uint16_t argv);

struct program_desc {
  uint32_t id;
  const char* exe_name;
  const char* short_name;
  uint8_t flatten_overlays;
  uint32_t image_size;
  uint16_t dgroup_para;
  uint16_t bss_start, bss_end;
  uint16_t stklen_off, heaplen_off;
  uint16_t signature_off;
  const char* signature;
  const layout_table* layout;
  prog_main_fn main;
};

// The table of the three programs, defined beside their main routines. A
// pointer, so that tests can run programs of their own.
extern const program_desc* progs;
extern const program_desc progs_release[PROG_COUNT];

const program_desc* prog_desc(int id);
// Id of the running DOS program, 0 when none runs; its row or null.
int prog_current_id();
const program_desc* prog_current();

// Reads and checks one program file of the game folder.
bool read_program(const program_desc& row, exe_image* out, char* msg, size_t msg_size);

// Loads and runs one DOS program with its command tail; returns its exit code.
int prog_run(int id, const char* tail);
// Ends the running program: runs its exit handlers and returns to prog_run.
[[noreturn]] void prog_exit(int code);
// 0 when registered, 1 when 32 handlers are registered already.
using prog_atexit_fn = void (*)();
int prog_atexit(prog_atexit_fn fn);

// ---- Per-program hooks ------------------------------------------------------
// The runner reaches the emulated devices and the run-time library only
// through this table: each registers, from a static initialiser, the
// functions it needs called at a moment of every program's run.
enum prog_moment : uint8_t {
  PROG_AT_LOAD,   // the image is placed; the arena, PSP and data segment follow
  PROG_AT_START,  // the program is entered with its arguments; its main routine follows
  PROG_AT_EXIT,   // prog_exit after the exit handlers; the program is still entered
  PROG_AT_END,    // back at the return point; the program is left next
  PROG_MOMENTS
};
// Order keys: at each moment the hooks run in ascending order of their key
// (the order of the device resets at a program's start and end).
inline constexpr int PROG_HOOK_TIMER = 10;
inline constexpr int PROG_HOOK_KBD = 20;
inline constexpr int PROG_HOOK_MOUSE = 30;
inline constexpr int PROG_HOOK_SOUND = 40;
inline constexpr int PROG_HOOK_RTL = 50;
inline constexpr int PROG_HOOK_ERROR_EXITS = 60;

using prog_hook_fn = void (*)();
struct prog_hook {
  int order;
  prog_hook_fn fn;
};
// Registers fn at a moment; a key already taken at that moment stops the
// game ("program hook %d registered twice"), as does the 33rd hook of a
// moment. Safe to call from static initialisers.
void prog_hook_register(prog_moment at, int order, prog_hook_fn fn);
// The hooks of a moment in their order; *n receives their count.
const prog_hook* prog_hooks(prog_moment at, int* n);
// Calls the hooks of a moment in their order.
void prog_hooks_run(prog_moment at);

// The device resets at a program's start and end: the hooks of
// PROG_AT_LOAD and of PROG_AT_END.
void platform_prog_start();
void platform_prog_end();

// What prog_exit throws to reach the return point of the running program.
// Deliberately not a std::exception: only the runner (and the test kit,
// for programs it entered itself) catches it.
struct prog_exit_unwind {
  int code;
};

// The running program is changed only through this pair. prog_enter makes
// row the running program: its row and layout, its data segment (load
// segment + dgroup_para), the software stack's top (dg_sp, 0 = 10000h), no
// exit handlers and exit code 0. prog_leave: no program runs; the data
// segment and dg_sp keep their values.
void prog_enter(const program_desc& row, uint16_t stack_top);
void prog_leave();

// Enters the bare row of the table with this id without loading it, or
// leaves for 0 (tests).
void prog_test_set_current(int id);

// ---- Small routines of the platform used by the DOS programs -----------------

// The flight program's byte at DGROUP 5E3Ch.
uint8_t kv_flag_5e3c_get();

// Divide trap: routes interrupt 0 to divzero_isr, keeping the old vector in
// the program's variables; restore only forgets the installed state.
void divzero_install();
void divzero_restore();
int divzero_isr();

// The programs' Windows probes: never under Windows.
int win_detect();
void win_task_switch();
void win_critical_section();
void win_switch_out();
void win_clip_put();
void empty_5c92();
