// The TTM scroll transition of the intro (INTRO) and the mission shell
// (LM): the old and the new picture (and for long distances the
// background) laid side by side or one above the other in video memory as
// one larger virtual screen, which the display then slides across by its
// start address and pixel panning, one retrace a step. The four-plane
// latch copy it builds with is here too. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// The programs' words describing the virtual screen (INTRO, LM).
inline constexpr uint16_t INTRO_VSCR_START = 0x3320;   // u16 offset of its first address
inline constexpr uint16_t INTRO_VSCR_SEG = 0x3322;     // u16 A800h or A000h
inline constexpr uint16_t INTRO_VSCR_K = 0x3324;       // u16 screens per virtual row, 2 or 3
inline constexpr uint16_t INTRO_VSCR_DISPLAY = 0x3326; // u16 display start of its first position
inline constexpr uint16_t LM_VSCR_START = 0x6086;
inline constexpr uint16_t LM_VSCR_SEG = 0x6088;
inline constexpr uint16_t LM_VSCR_K = 0x608C;
inline constexpr uint16_t LM_VSCR_DISPLAY = 0x608A;

// Copies the four plane bytes of the source address to the destination
// address; a source outside the video window gives zeros, a destination
// outside it is skipped. Each byte written is tagged with enh_vclass.
void latch(far_ptr dst, far_ptr src);
// The scroll transition: type 0 down, 1 up, 2 left, 3 right (the old
// picture leaving that way), in `steps` display steps over `distance`
// pixels; distances above 320 add the background as a third screen.
void ttm_scroll(int16_t type, int16_t steps, int16_t distance);
