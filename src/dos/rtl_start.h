// Start-up and exit step of the DOS programs' run-time library.
#pragma once

#include <cstdint>

// Stop when the environment copy does not fit the near heap (the program's
// name).
inline constexpr const char RTL_SETENVP_NOMEM[] = "%s: _setenvp: out of memory";

// The flight program's start-up word and its value.
inline constexpr uint16_t KV_START_WORD_OFF = 0x5BD6;
inline constexpr uint16_t KV_START_WORD = 0x1A00;

// The library's start-up for the running program (after the runner has
// built its data segment, before its main routine): fresh DOS handles, the
// standard streams and, for the intro and the mission shell, the
// environment copy and the time zone.
void rtl_c0_start();
// The library's exit step, the last thing prog_exit does before leaving:
// shuts the program's streams down.
void rtl_c0_exit();
