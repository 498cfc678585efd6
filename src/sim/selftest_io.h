// What the simulation's developer self-tests share: texts printed through
// the flight program's own printf, their "  ok: " / "  FAIL: " check lines,
// and game files read into data-segment stack buffers.
#pragma once

#include <cstdint>
#include <string>

#include "dos/rtl_printf.h"

// A copy of s on the data-segment stack (the caller gives the stack back).
uint16_t selftest_str(const std::string& s);
// printf of a system text, its format placed on the data-segment stack for
// the call.
void selftest_say(const std::string& fmt, const dos_args& args = {});
// Prints "  ok: " or "  FAIL: ", the text and a new line; a failed check
// adds one to failures.
void selftest_check(int32_t& failures, bool ok, const std::string& text, const dos_args& args = {});
// Up to size bytes of a game file in a zeroed data-segment stack buffer; 0
// when the file is missing or gives no bytes.
uint16_t selftest_load_file(uint16_t name, uint16_t size);
