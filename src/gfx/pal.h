// DAC access and palettes of the three programs: direct DAC reads and
// writes through the card's ports or its colour model, the palette made
// current, fades and colour-cycling blocks through the driver's palette
// slots, and the chunky-to-planar row of the screenshot writers.
//
// The palette shadow is pal_slot entry 0: a DOS block of twice pal_size
// bytes, the working palette (as last sent to the DAC) and then the palette
// as set, which colour cycling rotates. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

inline constexpr uint16_t PAL_BYTES = 768;     // 256 colours of 3 components
inline constexpr int CYC_ROOM = 10;            // room in cyc_start3 / _end3 / _step3
inline constexpr int16_t CYC_MAX = 9;          // blocks in use at most
inline constexpr uint16_t C2P_PIXELS = 320;    // pixels of one row
inline constexpr uint16_t C2P_PLANE_BYTES = 40;
inline constexpr uint16_t C2P_PLANES = 8;

// Waits for a vertical retrace, then count colours from first through the
// DAC ports (3C8h / 3C9h for writing, 3C7h / 3C9h for reading); the buffer
// is a near offset of count x 3 bytes.
void dac_write(uint16_t buf, uint16_t first, uint16_t count);
void dac_read(uint16_t buf, uint16_t first, uint16_t count);
// The same on the card's colour model directly, without a wait.
void dac_set_regs(uint16_t buf, uint16_t first, uint16_t count);
void dac_get_regs(uint16_t buf, uint16_t first, uint16_t count);
// The attribute controller's palette register i as the system models it.
uint16_t atc_get_reg(uint16_t i);
// 320 chunky pixels at src into 8 interleaved bit-planes of 40 bytes at dst:
// byte p x 40 + g holds bit p of pixels 8g..8g+7, the leftmost in bit 7.
void c2p_row(uint16_t src, uint16_t dst);

// Makes pal current and uploads it (driver slot 20); with 0 returns
// pal_current unchanged. Allocates the palette shadow when there is none.
far_ptr pal_set(far_ptr pal);
// Records the fade state and calls the driver's fade step (slot 34); level
// 0 is all fade colour, 63 the palette itself.
uint16_t pal_fade(uint16_t first, uint16_t count, uint16_t colour, uint16_t level);
// Adds a colour-cycling block of count colours from first, rotated by step
// colours per pal_cycle_step (a negative step counts from the block's end);
// the new block count, or 0 when refused. A negative first removes every
// block.
int16_t pal_cycle_block(int16_t first, int16_t count, int16_t step);
// Rotates every block of the palette as set by its step and shows the
// result through the fade step with the recorded fade state.
void pal_cycle_step();
