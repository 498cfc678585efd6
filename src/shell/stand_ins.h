// The routine of the mission shell that the toolkit calls but that another
// module brings: the screenshot (the start-up module installs it). Until
// it is installed it stops the game with "<name> is not ported". It is
// reached through one table, so that tests put a recording fake in its
// place and the module that builds it installs it. (joy_recheck is
// declared here for the hot keys; the shell services module defines it.)
#pragma once

#include <cstdint>

#include "core/mem.h"

struct shell_stand_ins {
  void (*snapshot)() = nullptr;             // Alt+T, Ctrl+T: screenshot of the visible page
};

// Installs the table (a null member stops with "<name> is not ported"
// when called); returns the table it replaced, for putting back.
shell_stand_ins shell_stand_ins_set(const shell_stand_ins& table);

// The screenshot keeps its DOS name in the shell's start-up module, which
// installs it here; the hot keys reach it through shell_snapshot.
void shell_snapshot();
void joy_recheck();
