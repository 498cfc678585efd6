// The program table and the runner of the three DOS programs.
#pragma once

// Program ids: also the exit codes that name the next program of the chain.
inline constexpr int PROG_INTRO = 1;
inline constexpr int PROG_LM = 2;
inline constexpr int PROG_KV = 3;

// Id of the running DOS program, 0 when none runs.
int prog_current_id();

// Loads and runs one DOS program with its command tail; returns its exit code.
int prog_run(int id, const char* tail);

// Sets the running program's id without running one (tests).
void prog_test_set_current(int id);

// Installs the host callbacks and the platform's own code pointers.
void platform_init();
