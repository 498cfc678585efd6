// The TTM engine's screen effects: the two dissolve wipes (shift-register
// walks over a rectangle copied from the back page to the front page), the
// vertical scroller of a bitmap set, the framed text box, and the engine's
// full-screen "background changed" step. State: `scroller_pos`,
// `scroller_maxw`, `ttm_space_str`, `ttm_purge`, `ttm_full_dirty` and the
// tap tables of the running program's data segment (intro and mission
// shell). Main thread only; the dissolves pump the host while they run.
#pragma once

#include <cstdint>

// ttm_dissolve presents the picture and waits after this many copied pixels.
inline constexpr uint32_t DISSOLVE_BATCH_PIXELS = 1024;
inline constexpr uint64_t DISSOLVE_BATCH_NS = 2'000'000;  // 2 ms
// ttm_dissolve_timed cuts its walk into about this many batches.
inline constexpr uint16_t DISSOLVE_TIMED_BATCHES_SHIFT = 5;  // 32 batches

// Text box geometry (pixels): the shadow's width, the title bar's padding
// above the body, and the title's and the lines' offsets from the top.
inline constexpr int16_t TEXTBOX_SHADOW = 3;
inline constexpr int16_t TEXTBOX_TITLE_Y = 2;
inline constexpr int16_t TEXTBOX_LINE_Y = 5;
inline constexpr int TEXTBOX_LINES = 8;  // text slots 1 .. 8 below the title (slot 0)

// Dissolves the rectangle from the back page onto the front page along a
// maximal-length shift register of as many bits as the column and row
// offsets need; presents every 1024 pixels and at the end. Returns 1.
int16_t ttm_dissolve(int16_t x, int16_t y, int16_t w, int16_t h);
// The same in about 32 batches over `ticks` ticks (TTM timer ticks, at
// least one per batch); a plain
// copy without the DAC flag. A rectangle of one pixel copies it at once; one
// whose w x h is 0 in 16 bits is copied whole at once.
void ttm_dissolve_timed(int16_t x, int16_t y, int16_t w, int16_t h, int16_t ticks);

// Starts the scroller on the current context's bitmap set: the frame count.
int16_t scroller_init();
// Draws the set's frames one under another (gap pixels apart) from
// screen height - scroller_pos, then scrolls by step; sets ttm_purge when
// no frame was drawn.
void scroller_step(int16_t gap, int16_t step, int16_t x);

// A framed text box with a centred title (text slot 0) and up to eight
// lines (slots 1 .. 8) in the current context's font and colours.
void ttm_textbox(int16_t x, int16_t y, int16_t w, int16_t h);

// Marks the whole screen changed: keeps the back page as the background
// (with a background page) or queues a full-screen copy back -> front.
void ttm_save_bg();
