// Screen pages and pictures of the flight program (KV) and the mission
// shell (LM): page selection and whole-screen copies through the driver's
// copy slot (read page to write page), the interleaved wipes paced by the
// timer countdown, the flight program's delay, waits and font loading, and
// drawing a bitmap frame by its type. The screenshot writer is in
// snap_ilbm.h. Main thread only.
#pragma once

#include <cstdint>

#include "dos/res_bitmap.h"  // the bitmap_frame type words

// The flight program's font table (KV data segment): five names 6 bytes
// apart, the font kind text, and the five slot words, first at the top.
inline constexpr uint16_t KV_FONT_NAMES = 0x02EA;
inline constexpr uint16_t KV_FONT_NAME_STEP = 6;
inline constexpr uint16_t KV_FONT_KIND = 0x02E6;
inline constexpr uint16_t KV_FONT_SLOTS = 0x3F32;  // font i's word at 3F32h - 2i
inline constexpr int KV_FONTS = 5;

inline constexpr int16_t PAGE_W = 320, PAGE_H = 200;
inline constexpr int WIPE_PASSES = 10;      // rows i, i + 10, i + 20 ... in pass i
inline constexpr uint16_t WIPE_BLACK_DELAY = 4;
inline constexpr uint16_t TICKS_PER_18HZ = 13;  // timer ticks in one 18.2 Hz tick

// ---- Page selection (one driver field from another) ------------------------
void write_back();
void read_back();
void write_bg();
void read_bg();
void write_front();
void read_front();
void pages_bg_to_back();    // read = background, write = back
void pages_front_to_back();  // read = front, write = back
void pages_back_to_front();  // read = back, write = front
void pages_back_to_bg();     // read = back, write = background

// ---- Whole-screen copies --------------------------------------------------------
void copy_bg_to_back();
void copy_back_to_bg();
void copy_bg_to_front();
void copy_back_to_front();
void copy_front_to_back();
// 320 x 200 from the read page to the write page.
void page_copy_full();
// Screen width x screen height from the read page to the write page.
void copy_screen();

// ---- The flight program's screen helpers ----------------------------------------
// Clipping and fill on, the clip rectangle the whole screen.
void kv_clip_full();
void floppy_off();
// The word at near offset `at` lowered by one, or 0 when that is not above
// 0 (signed); 1 when the stored value is above 0.
int16_t dec_floor(uint16_t at);
// timer_countdown, 0 without the timer routine.
uint16_t countdown_get();
// Pumps the host until the countdown is 0, the timer goes or input comes;
// the countdown left.
uint16_t countdown_wait();
// Waits n 18.2 Hz ticks (countdown n x 13) after every key is released;
// input ends it early and is returned, else 0.
int16_t delay18(uint16_t n);
// The interleaved wipes: ten passes, each after the countdown of the pass
// before has run out, copying (or filling) every tenth row.
void wipe_in(uint16_t delay);
void wipe_black();
void wipe(int16_t x, int16_t y, int16_t w, int16_t h, uint16_t delay, int16_t copy);
// Loads the five fonts; 1 when every slot word is non-zero.
int16_t kv_fonts_load();

// ---- Bitmaps ----------------------------------------------------------------------
// Draws a frame by its type word: -3 opaque, -2 SCN, -1 kept VQT, any other
// the transparent sprite; flags bit 0 flips vertically, bit 1
// horizontally (the opaque form takes none). Returns the drawing routine's
// result as DX:AX (0 for a kept VQT frame, whose decoder answers nothing).
uint32_t bmp_draw(uint16_t frame, int16_t x, int16_t y, uint16_t flags);
void bmp_free_w(uint16_t set);
