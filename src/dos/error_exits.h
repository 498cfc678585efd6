// The DOS programs' own ways of stopping: the assertion report, the intro's
// and the mission shell's printf-style fatal error, the flight program's
// disk-full exit and quit; each shuts down what the running program had set
// up, prints the program's own message formats from its data segment on the
// emulated console and leaves the program. Also the helpers that put host
// text where DOS code expects a near pointer. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"
#include "dos/rtl_printf.h"

// Formats and texts of the assertion report, at their data-segment offsets
// in each program.
inline constexpr uint16_t INTRO_ASSERT_HEAD = 0x0848;
inline constexpr uint16_t INTRO_ASSERT_LINE = 0x08B9;
inline constexpr uint16_t INTRO_ASSERT_DEFAULT = 0x08C5;
inline constexpr uint16_t INTRO_ASSERT_MODULE_BYTES = 50;  // the module name's temporary
inline constexpr uint16_t LM_ASSERT_HEAD = 0x1BEA;
inline constexpr uint16_t LM_ASSERT_LINE = 0x1C59;
inline constexpr uint16_t LM_ASSERT_DEFAULT = 0x1C65;
inline constexpr uint16_t LM_ASSERT_MODULE = 0x419A;  // where the module name is copied
inline constexpr uint16_t KV_ASSERT_HEAD1 = 0x1E42;
inline constexpr uint16_t KV_ASSERT_HEAD2 = 0x1E76;
inline constexpr uint16_t KV_ASSERT_LINE = 0x1EAB;
inline constexpr uint16_t KV_ASSERT_DEFAULT = 0x1EB7;
// The flight program's disk-full message: five near string pointers.
inline constexpr uint16_t KV_DISK_FULL_PTRS = 0x1D7E;
inline constexpr int KV_DISK_FULL_LINES = 5;
// The ring of far_to_near_str and its position word.
inline constexpr uint16_t KV_NEAR_RING = 0x5EE2;
inline constexpr uint16_t KV_NEAR_RING_POS = 0x1D7C;
inline constexpr uint16_t KV_NEAR_RING_BYTES = 512;
// The intro's sound driver word, read by quit.
inline constexpr uint16_t INTRO_CFG_SOUND_DRV = 0x24B3;
// Most argument words fatal_error passes on.
inline constexpr unsigned FATAL_ERROR_MAX_WORDS = 32;

// The state lines of the mission shell's assertion report: a format and
// the mission value it prints.
enum class lm_state_kind : uint8_t { word, sbyte, ubyte };
struct lm_state_line {
  uint16_t format;
  uint16_t value;
  lm_state_kind kind;
};
inline constexpr lm_state_line LM_ASSERT_STATE[] = {
    {0x1C67, 0x6275, lm_state_kind::word},  {0x1C73, 0x626B, lm_state_kind::sbyte},
    {0x1C7E, 0x626C, lm_state_kind::sbyte}, {0x1C8A, 0x6277, lm_state_kind::word},
    {0x1C95, 0x626D, lm_state_kind::ubyte}, {0x1CA1, 0x62DB, lm_state_kind::word},
    {0x1CB3, 0x6355, lm_state_kind::sbyte},
};

// The assertion report: module is the far address of the DOS source
// module's name, text a near pointer to an extra text or 0 (the program's
// default text). Leaves the program with code 0.
[[noreturn]] void assert_fail(far_ptr module, uint16_t line, uint16_t text);
[[noreturn]] void assert_fail0(far_ptr module, uint16_t line);
// Intro and mission shell: shuts down, prints the format at the near offset
// format (0: nothing) with the arguments it consumes (at most 32 words),
// then a new line, and leaves with code 0.
[[noreturn]] void fatal_error(uint16_t format, const dos_args& args = {});
// The flight program's disk-full exit (code 0).
[[noreturn]] void fatal_disk_full();
// Leaves with code 0 for flag 0, else 3 (the intro's offsets).
[[noreturn]] void quit(uint16_t flag);

// The flight program's near copy of a far string: the offset itself for a
// string in the data segment, else a copy in its 512-byte ring.
uint16_t far_to_near_str(far_ptr s);
// A host text with its terminator on the data-segment stack; the caller
// releases it by restoring dg_sp.
uint16_t lit(const char* s);
uint16_t ds_lit(const char* s);
// The flight program's remaining stack measure.
uint16_t stack_left();
void nop_far();
void empty_2494_01df();
// The intro's keyboard-break hook.
void kbd_break_hook();

// Whether the program that ended last left through assert_fail,
// fatal_error or fatal_disk_full: the game then ends with the status of a
// fatal error instead of a normal end. Cleared at each program start.
bool error_exit_taken();
void error_exit_clear();
// Marks the running program's end as a failure (for exits outside this
// file that leave through prog_exit).
void error_exit_mark();
