// The main routines of the three DOS programs and the mission shell's
// keyboard hook.
#pragma once

#include <cstdint>

// (argc, near offset of the argument vector) -> exit code, as the program
// runner calls them.
int intro_main(int argc, uint16_t argv);
int lm_main(int argc, uint16_t argv);
int kv_main(int argc, uint16_t argv);

// The mission shell's Ctrl+Esc hook, called by the keyboard emulation.
void ctrl_esc_hook(uint16_t flag);
// The mission shell's shutdown before it stops (its error exits).
void lm_shutdown();
