// The mission shell's plate buffer: a far block the size of a 10 x 10
// rectangle of the graphics driver, allocated when the shell starts and
// freed before a flight.
#pragma once

#include <cstdint>

inline constexpr uint16_t LM_PLATE_BUF = 0x6000;  // far pointer in the shell's data segment
inline constexpr int16_t PLATE_BUF_SIDE = 10;

// plate_buf_alloc (dos/shell_services.h) allocates the block (0 when DOS
// memory is short) into LM_PLATE_BUF; plate_buf_free frees the block held
// there and leaves a null pointer alone. This file fills those entries of
// the shell's service table.
