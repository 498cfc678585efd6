// Routines of the mission shell that the toolkit calls but that later
// screens bring: the screenshot, the joystick re-test and the preference
// toggles. Until their modules are built each stops the game with
// "<name> is not ported". They are reached through one table, so that
// tests put recording fakes in their place and a module that builds one
// installs it.
#pragma once

#include <cstdint>

struct shell_stand_ins {
  void (*snapshot)() = nullptr;             // Alt+T, Ctrl+T: screenshot of the visible page
  void (*joy_recheck)() = nullptr;          // Alt+C: test for the joystick again
  void (*pref_toggle)(int16_t n) = nullptr;  // Alt+J, D, S, M: preference toggles 0-3
};

// Installs the table (a null member stops with "<name> is not ported"
// when called); returns the table it replaced, for putting back.
shell_stand_ins shell_stand_ins_set(const shell_stand_ins& table);

// The screenshot keeps its DOS name in the shell's start-up module, which
// installs it here; the hot keys reach it through shell_snapshot.
void shell_snapshot();
void joy_recheck();
void pref_toggle(int16_t n);
