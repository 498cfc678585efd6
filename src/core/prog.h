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

// Sets the running program's id without running one (tests).
void prog_test_set_current(int id);
