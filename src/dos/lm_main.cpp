// The mission shell's main routine and its keyboard hook.
#include "core/host/host.h"
#include "dos/mains.h"
#include "dos/platform.h"
#include "dos/volume.h"

// Will bring the mission shell up, run its main menu and end it with the
// code of the flight program or 0 to quit.
int lm_main(int, uint16_t) { host_fatal("lm_main is not ported"); }

// Will leave the shell for a nonzero flag and set its quit flag otherwise.
void ctrl_esc_hook(uint16_t) { host_fatal("ctrl_esc_hook is not ported"); }

// The shell's own steps (those of shell_exit) come with the shell; the
// volumes and the platform's devices are shut down already.
void lm_shutdown() {
  vol_shutdown();
  sys_shutdown();
}
