// TTM animation scripts: the script format, the loaded-script record
// (`ttm_script_rec`, a DOS block), the per-script contexts (near heap), and
// loading, indexing, selecting and freeing scripts. The interpreter that
// runs a frame comes on top of this. All state lies in the running program's
// data segment (`ttm_rec_list`, `ttm_rec`, `ttm_ctx_list`, `ttm_ctx`,
// `ttm_mtx_open`, `ttm_level`) and in DOS memory. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- Script format -----------------------------------------------------------
// An instruction is an opcode word and its operands. The opcode's low nibble
// gives their size: 0-7 words, Fh one NUL-terminated string padded to an
// even length, 8h-Eh invalid. The polygons take a count n and n x 4 bytes.
inline constexpr uint16_t TTM_OP_END_FRAME = 0x0FF0;
inline constexpr uint16_t TTM_OP_TAG = 0x1101;      // one operand: a tag
inline constexpr uint16_t TTM_OP_CONTEXT = 0x1111;  // one operand: a context number
inline constexpr uint16_t TTM_OP_POLY_A = 0xAF1F;
inline constexpr uint16_t TTM_OP_POLY_B = 0xAF2F;
inline constexpr uint16_t TTM_NIBBLE_STRING = 0x0F;
inline constexpr uint16_t TTM_NIBBLE_MAX_WORDS = 7;

// The frame count of a script without a frame-count chunk.
inline constexpr uint16_t TTM_DEFAULT_FRAMES = 330;

// ---- ttm_script_rec: 212 bytes of DOS memory, zeroed --------------------------
inline constexpr uint16_t TTM_REC_ID = 0;          // u16
inline constexpr uint16_t TTM_REC_FRAMES = 2;      // u16 frame count
inline constexpr uint16_t TTM_REC_START = 4;       // far: the script's first byte
inline constexpr uint16_t TTM_REC_END = 8;         // far: its last byte (same segment)
inline constexpr uint16_t TTM_REC_BMP = 12;        // u16[6] near bitmap sets
inline constexpr uint16_t TTM_REC_FONT = 24;       // u16[6] font slot numbers
inline constexpr uint16_t TTM_REC_PAL = 36;        // far[6] palettes
inline constexpr uint16_t TTM_REC_REGION = 60;     // far[12] saved-region blocks
inline constexpr uint16_t TTM_REC_REGION_X = 108;  // i16[12]
inline constexpr uint16_t TTM_REC_REGION_Y = 132;  // i16[12]
inline constexpr uint16_t TTM_REC_REGION_W = 156;  // i16[12]
inline constexpr uint16_t TTM_REC_REGION_H = 180;  // i16[12]
inline constexpr uint16_t TTM_REC_NEXT = 204;      // far: next record, 0 ends
inline constexpr uint16_t TTM_REC_TABLE = 208;     // far: frame table (count + 1 far entries)
inline constexpr uint16_t TTM_REC_BYTES = 212;
inline constexpr int TTM_BMP_SLOTS = 6;
inline constexpr int TTM_FONT_SLOTS = 6;
inline constexpr int TTM_PAL_SLOTS = 6;
inline constexpr int TTM_REGION_SLOTS = 12;
static_assert(TTM_REC_BMP + 2 * TTM_BMP_SLOTS == TTM_REC_FONT);
static_assert(TTM_REC_FONT + 2 * TTM_FONT_SLOTS == TTM_REC_PAL);
static_assert(TTM_REC_PAL + 4 * TTM_PAL_SLOTS == TTM_REC_REGION);
static_assert(TTM_REC_REGION + 4 * TTM_REGION_SLOTS == TTM_REC_REGION_X);
static_assert(TTM_REC_REGION_H + 2 * TTM_REGION_SLOTS == TTM_REC_NEXT);
static_assert(TTM_REC_TABLE + 4 == TTM_REC_BYTES);

// ---- Context record: 61 bytes of the near heap, zeroed -------------------------
inline constexpr uint16_t TTM_CTX_ID = 0;          // u16 id of the declaring script
inline constexpr uint16_t TTM_CTX_NUMBER = 2;      // u16 the 1111h operand
inline constexpr uint16_t TTM_CTX_FRAME = 4;       // i16 declaring frame
inline constexpr uint16_t TTM_CTX_FRAME2 = 8;      // i16 the same again
inline constexpr uint16_t TTM_CTX_MINUS1 = 10;     // i16, -1 at creation
inline constexpr uint16_t TTM_CTX_SKIP = 14;       // i16 copied into ttm_skip per frame
inline constexpr uint16_t TTM_CTX_FONT = 16;       // i16 font slot 0-5
inline constexpr uint16_t TTM_CTX_PAL = 18;        // i16 palette slot 0-5
inline constexpr uint16_t TTM_CTX_BMP = 20;        // i16 bitmap slot 0-5
inline constexpr uint16_t TTM_CTX_REGION = 22;     // i16 saved-region slot 0-11
inline constexpr uint16_t TTM_CTX_1031 = 28;       // i16 set by 1031h
inline constexpr uint16_t TTM_CTX_DRAW_COL = 30;   // u8
inline constexpr uint16_t TTM_CTX_FILL_COL = 31;   // u8
inline constexpr uint16_t TTM_CTX_CLIP_ON = 32;    // u8
inline constexpr uint16_t TTM_CTX_CLIP_X1 = 33;    // i16
inline constexpr uint16_t TTM_CTX_CLIP_X2 = 35;    // i16
inline constexpr uint16_t TTM_CTX_CLIP_Y1 = 37;    // i16
inline constexpr uint16_t TTM_CTX_CLIP_Y2 = 39;    // i16
inline constexpr uint16_t TTM_CTX_NEXT = 59;       // u16 near: next context, 0 ends
inline constexpr uint16_t TTM_CTX_BYTES = 61;
static_assert(TTM_CTX_NEXT + 2 == TTM_CTX_BYTES);

// ---- The loader's strings in each program's data segment -----------------------
// The frame-count chunk's tag, the script chunk's tag and the packed-stream
// open mode, NUL-terminated, at these DGROUP offsets.
inline constexpr uint16_t INTRO_TTM_COUNT_TAG = 0x1E70;
inline constexpr uint16_t INTRO_TTM_SCRIPT_TAG = 0x1E75;
inline constexpr uint16_t INTRO_TTM_MODE = 0x1E7A;
inline constexpr uint16_t LM_TTM_COUNT_TAG = 0x3858;
inline constexpr uint16_t LM_TTM_SCRIPT_TAG = 0x385D;
inline constexpr uint16_t LM_TTM_MODE = 0x3862;
inline constexpr uint16_t KV_TTM_COUNT_TAG = 0x2212;
inline constexpr uint16_t KV_TTM_SCRIPT_TAG = 0x2217;
inline constexpr uint16_t KV_TTM_MODE = 0x221C;

// The number of update nodes that ttm_init adds (intro and mission shell).
inline constexpr int16_t TTM_INIT_NODES = 100;
// The adapter code on which ttm_init works with two pages.
inline constexpr uint8_t TTM_ADAPTER_TWO_PAGES = 12;

// ---- Record accessors (the current record, `ttm_rec`) ---------------------------
far_ptr ttm_rec_ptr();
// RW: the word at a byte offset of the current record; RF: the far pointer;
// RFset: stores a far pointer.
uint16_t RW(uint16_t off);
far_ptr RF(uint16_t off);
void RFset(uint16_t off, far_ptr v);
// The word at a far address.
uint16_t ttm_peek(far_ptr p);

// ---- Interfaces ---------------------------------------------------------------
void ttm_init();
// Loads the script of a chunk file (an open handle, or a name opened and
// closed here): 1 with a new current record, else -1, or with a caller's
// handle the packed-stream layer's result (see ttm_load.cpp).
int16_t ttm_load(uint16_t file_or_handle);
// 1 with `ttm_rec` on the first record of that id; 0 with `ttm_rec` 0.
int16_t ttm_find(uint16_t id);
// Builds the frame table of the record of that id: 1, 0 (no record, no
// script, or the script ends before the frame count) or -1 (invalid opcode).
int16_t ttm_index(uint16_t id);
// Appends a context and makes it `ttm_ctx` (0 when the allocation fails).
void ttm_new_ctx(int16_t frame, uint16_t id, uint16_t number);
// The address after the padded string at p.
far_ptr ttm_skip_str(far_ptr p);
// Frees the record of that id: 1, or 0 when there is none.
int16_t ttm_free(uint16_t id);
void ttm_free_all();
void ttm_shutdown();

// The size in bytes of the instruction at p (opcode included), stopping the
// string and polygon scans at the script end `end` (an offset in p's
// segment): 0 for an invalid opcode, -1 when the instruction runs past end.
int32_t ttm_instr_size(far_ptr p, uint16_t end);
