// The mission shell's reports of its 3D library: the fatal report and the
// stack-overflow report with the name of the reporting source module, the
// report of the deepest data-segment stack use, the stack check and the
// bytes left, and the two alternating name buffers. Mission shell only;
// main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- Mission shell data segment --------------------------------------------
inline constexpr uint16_t LM_NAME_TOGGLE = 0x3BF2;   // u16 selects the name buffer
inline constexpr uint16_t LM_STACK_LOWEST = 0x3BF4;  // i32 lowest stack pointer seen
inline constexpr uint16_t LM_STACK_SOURCE = 0x3BF8;  // far pointer: its source path
inline constexpr uint16_t LM_STACK_LINE = 0x3BFC;    // i16 its line
inline constexpr uint16_t LM_NAME_BUFS = 0x76EE;     // 2 x 80 bytes
inline constexpr uint16_t LM_NAME_BUF_BYTES = 80;
// The reports' formats (the mission shell's own strings).
inline constexpr uint16_t LM_FATAL_HEAD1 = 0x3BFE;
inline constexpr uint16_t LM_FATAL_HEAD2 = 0x3C32;
inline constexpr uint16_t LM_FATAL_LINE = 0x3C67;     // source, line, text
inline constexpr uint16_t LM_FATAL_DEFAULT = 0x3C73;  // the default text
inline constexpr uint16_t LM_OVERFLOW_HEAD = 0x3C75;
inline constexpr uint16_t LM_OVERFLOW_SOURCE = 0x3C81;
inline constexpr uint16_t LM_OVERFLOW_LINE = 0x3C8C;
inline constexpr uint16_t LM_STACK_HEAD = 0x3C9A;
inline constexpr uint16_t LM_STACK_SOURCE_FMT = 0x3CA8;
inline constexpr uint16_t LM_STACK_LINE_FMT = 0x3CB4;
inline constexpr uint16_t LM_STACK_USED_FMT = 0x3CC0;  // a 32-bit value
// The stack's lower end lies at 10000h - _stklen; closer than this to it
// is an overflow.
inline constexpr uint32_t LM_STACK_MARGIN_END = 0x1012B;

// The source path's base name (after its last backslash, up to its first
// dot) in upper case, in the next name buffer; the buffer's offset. A path
// longer than the buffer is cut to its 79 bytes.
uint16_t src_name(far_ptr path);
// The string unchanged in the next name buffer (cut to 79 bytes).
uint16_t str_rotbuf(far_ptr s);
// The fatal report (text: near offset or 0 for the default text), the
// stack-overflow report: back to text mode, the report, shut down, and the
// program ends as a failure.
[[noreturn]] void stack_overflow(far_ptr source, uint16_t line);
void stack_report();
void stack_check(far_ptr source, uint16_t line);
uint16_t stack_free();
