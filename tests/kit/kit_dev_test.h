// Kit for the self-tests that VRNH_TEST chooses: a synthetic program file
// for the real runner whose library is started (with the file layer's
// variables in place) before the self-test dispatcher runs, and a run of it
// that gives the process status the dispatcher ended with and what it
// printed.
#pragma once

#include <functional>
#include <string>

#include "kit/kit.h"
#include "kit/kit_layout.h"

namespace kit {

// Runs f in every program the real runner starts, after the library's own
// start-up and before the self-test dispatcher, while the guard lives.
// The order of the program-start hook that AtProgramStart registers once
// (after the library's start-up); it stays registered for the process.
inline constexpr int DEV_TEST_START_HOOK_ORDER = 90;

class AtProgramStart {
 public:
  explicit AtProgramStart(std::function<void()> f);
  ~AtProgramStart();
  AtProgramStart(const AtProgramStart&) = delete;
  AtProgramStart& operator=(const AtProgramStart&) = delete;
};

// The layout of a self-test program: the library's arrays and the file,
// chunk and volume layers' buffers at places of their own, the variables
// 10h apart above them, the near heap from RTL_HEAP_START.
LayoutSpec dev_test_layout();
// Inside a program of that layout: the library's start-up state, the data
// prefix that maps to the game folder, the file layer's code pointers.
void dev_test_program_start();

// What main returns when the dispatcher let the program run.
inline constexpr int DEV_TEST_MAIN_RAN = 77;

struct DevTestRun {
  int status = -1;   // host_exit's status, or the program's exit code
  bool exited = false;  // the dispatcher ended the process
  std::string out, err;
};
// Writes program `id` into the host's game folder (`folder`) and runs it
// with prog_run, VRNH_TEST set to `test` (null: unset) for the test.
// Fatal stops pass through (after the output is captured). After an exit
// the host is started again on the folder (host_init_files).
DevTestRun dev_test_run(const TempDir& folder, int id, const char* test);

}  // namespace kit
