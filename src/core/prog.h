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

// The table of the three programs. A pointer, so that tests can run
// programs of their own.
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

void platform_init();
void platform_prog_start();
void platform_prog_end();
void sys_shutdown();
[[noreturn]] void sys_exit();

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

// Sets bits 4-5 of the BIOS equipment byte to mode (the bits in place, as
// read from the byte with AND 30h) and the card to text mode 3.
void bios_set_text_mode(uint8_t mode);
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
