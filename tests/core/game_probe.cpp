// The probe build of the game program: the program's own game_main, with the
// kit's probe release (kit::probe_release_rows) in the program table, so
// that start-up, the chain and the exit status can be watched from outside
// the process, as the user sees them.
//
// The intro prints the gate word and the memory figure it finds and ends
// with the mission shell's code. The mission shell ends as
// KIT_PROBE_SHELL_END says: "fatal" leaves through fatal_error (with no
// text); a number is its exit code.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/mem.h"
#include "core/prog.h"
#include "dos/error_exits.h"
#include "kit/kit_stdlib.h"
#include "startup.h"

namespace {

int probe_intro(int, uint16_t) {
  std::printf("gate %04X figure %04X\n", lin_rd16(MM_GATE), lin_rd16(MM_MEM_FIGURE));
  std::fflush(stdout);
  return PROG_LM;
}

int probe_shell(int, uint16_t) {
  const char* end = std::getenv("KIT_PROBE_SHELL_END");
  if (end && std::strcmp(end, "fatal") == 0) fatal_error(0);
  return end ? std::atoi(end) : 0;
}

int probe_flight(int, uint16_t) { return PROG_LM; }

}  // namespace

int main(int argc, char** argv) {
  progs = kit::probe_release_rows(probe_intro, probe_shell, probe_flight);
  return game_main(argc, argv);
}
