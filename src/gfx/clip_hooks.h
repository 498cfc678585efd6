// The flight program's cockpit clip hooks: four driver slots (10, 37, 36
// and 38) put under a per-row window mask while the cockpit draws one frame
// through a window. A mask has the form of a span list: first row, row
// count, then per row the inclusive x range {left, right} that is visible.
// Each hook cuts its request to the mask row and calls the slot's saved
// routine with the cut request, its last word replaced by 4 x (row - the
// mask's first row). Main thread only; the flight program's data segment.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- The cockpit mask (KV data-segment offsets) ------------------------------
inline constexpr uint16_t KV_CLIP_MASK = 0x1D12;     // far pointer: the current mask
inline constexpr uint16_t KV_CLIP_LIST = 0x1D16;     // far pointers to further masks, null-ended
inline constexpr uint16_t KV_CLIP_CURSOR = 0x1D42;   // u16 the textured hook's place in the list
inline constexpr uint16_t KV_CLIP_SAVED_10 = 0x1D44; // far pointers: the slots' routines
inline constexpr uint16_t KV_CLIP_SAVED_37 = 0x1D48;
inline constexpr uint16_t KV_CLIP_SAVED_36 = 0x1D4C;
inline constexpr uint16_t KV_CLIP_SAVED_38 = 0x1D50;
// The current mask and the list share the pointers up to the cursor: 12 of
// them, the null end included.
inline constexpr int KV_CLIP_POINTERS = (KV_CLIP_CURSOR - KV_CLIP_MASK) / 4;
static_assert(KV_CLIP_MASK + 4 == KV_CLIP_LIST);

// The hooks' file-relative addresses in the flight program.
inline constexpr uint32_t KV_CLIP_HOOK_HSPAN = 0x1D32'1D3B;
inline constexpr uint32_t KV_CLIP_HOOK_COLS = 0x1D32'1C60;
inline constexpr uint32_t KV_CLIP_HOOK_TEX = 0x1D32'1CAC;
inline constexpr uint32_t KV_CLIP_HOOK_ROW = 0x1D32'1D81;

// A mask (span_list).
inline constexpr uint16_t MASK_FIRST = 0;  // i16 first row
inline constexpr uint16_t MASK_ROWS = 2;   // i16 row count
inline constexpr uint16_t MASK_ROW0 = 4;   // {i16 left, i16 right} per row

// Puts the four slots under one mask. The textured-span hook then walks
// that mask only, whatever the list entries hold from an earlier install.
void clip_hooks_install(far_ptr mask);
// Puts them under the list's first mask and copies the list, its null end
// included, to the mask pointer onwards (at most 11 masks: a longer list is
// cut there); the textured-span hook walks them all.
void clip_hooks_install_multi(far_ptr list);
// Puts the saved routines back into the slots that still hold their hooks.
void clip_hooks_remove();

// The hooks, as raw entries (the slots' argument words):
// slot 10: seg, rowofs, x, n, colour, colour2, row
// slot 37: seg, rowofs, x, n, far texture, near offsets, row
// slot 36: frame, source offset, near offsets, x, n, seg, rowofs, 2 x row
// slot 38: seg, rowofs, x, n, far source, mirror, row
uint32_t clip_hook_hspan(const uint16_t* a, unsigned n);
uint32_t clip_hook_cols(const uint16_t* a, unsigned n);
uint32_t clip_hook_tex(const uint16_t* a, unsigned n);
uint32_t clip_hook_row(const uint16_t* a, unsigned n);
