// TTM interpreter: runs one frame of the current script (ttm_load.h),
// executing its instructions in order into the back page and queueing the
// changed areas (ttm_update.h). The control instructions are run here, the
// drawing instructions by `ttm_draw_op` (ttm_ops.cpp). State lies in the
// running program's data segment (`ttm_op`, `ttm_skip`, `ttm_goto`,
// `ttm_delay`, the gosub variables, `ttm_argbuf`, ...). Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// The argument buffer: strings are cut to its room less the NUL.
inline constexpr uint16_t TTM_ARGBUF_BYTES = 100;
// Polygons with more corners do not fit the argument buffer and are skipped.
inline constexpr uint16_t TTM_POLY_MAX_CORNERS = 24;
inline constexpr int TTM_TEXT_SLOTS = 9;
inline constexpr int TTM_CYCLE_RANGES = 3;
// Deeper gosubs are ignored (a self-calling frame would never end).
inline constexpr int16_t TTM_GOSUB_MAX_DEPTH = 32;
// Gosubs beyond this many within one outermost frame are ignored: a frame
// calling itself twice would otherwise run 2^32 frames.
inline constexpr int32_t TTM_GOSUB_MAX_CALLS = 4096;
// The fade-out level counter's start (level 63 at and above it).
inline constexpr int32_t TTM_FADE_FULL = 640;

// Opcodes the interpreter treats specially.
inline constexpr uint16_t TTM_OP_SOUND_1301 = 0x1301;  // stands for 0C051h
inline constexpr uint16_t TTM_OP_SOUND_1311 = 0x1311;  // stands for 0C061h
inline constexpr uint16_t TTM_OP_GOTO = 0x1201;
inline constexpr uint16_t TTM_OP_GOSUB = 0x3003;

// Runs frame f of the current record when 0 <= f < frame count and its
// table entry is set: 1, else 0. Afterwards a pending palette is made current.
int16_t ttm_run(int16_t frame);
// Runs frame f with no test of f (a record must be current): 1, or 0 with no record.
int16_t ttm_run_frame(int16_t frame);
// ttm_run_frame with the frame-number and entry tests of ttm_run.
int16_t ttm_run_frame_checked(int16_t frame);

// Executes the drawing instruction in `ttm_op`: 0, or -1 for an opcode it
// does not know (and in the flight program for 0A704h).
int16_t ttm_draw_op(int16_t a1, int16_t a2, int16_t a3, int16_t a4, int16_t a5, int16_t a6, int16_t a7,
                    uint16_t text);
// The wipes 0A014h .. 0A0B5h onto the front page.
void ttm_wipe(int16_t x, int16_t y, int16_t w, int16_t h, int16_t a5, uint16_t opcode);
// With `ttm_level` >= 3, copies the rectangle from the back page to the background.
void ttm_copy_back_to_bg(int16_t x, int16_t y, int16_t w, int16_t h);
// Index of the first frame whose first instruction is a tag or context
// declaration with operand t; -1 when none.
int16_t ttm_find_tag(int16_t t);
// Copies n bytes (0: up to the NUL) into `ttm_argbuf`, at most its room
// less one, and a NUL after them; returns the buffer.
uint16_t ttm_copy_arg(int16_t n, far_ptr src);
// Far address of the current record's font slot named by the context.
far_ptr ttm_cur_font_ptr();
// The driver page named by a script: 0 front, 2 background, else back.
uint16_t ttm_page_by_index(int16_t i);

// Helpers that no instruction calls.
void ttm_apply_pal();
void ttm_cycle_add(int16_t i, int16_t direction);
void ttm_sprite_col(uint16_t frame, int16_t x, int16_t y, uint8_t colour);
void ttm_wipe_copy(int16_t x, int16_t y, int16_t w, int16_t h);
void ttm_wipe_delay();

// ---- Shared by the interpreter's files ------------------------------------------
// The current context's field (0 without a context) and its setter (dropped without one).
uint16_t ttm_ctx_rd16(uint16_t field);
void ttm_ctx_wr16(uint16_t field, uint16_t v);
void ttm_ctx_wr8(uint16_t field, uint8_t v);
// True in the flight program, which runs only part of the vocabulary.
bool ttm_in_flight();
