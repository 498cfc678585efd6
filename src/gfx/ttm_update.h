// Update lists: queues of rectangles to copy between the driver's pages (or
// saved blocks to put back), merged as they are queued and flushed once per
// displayed frame. Up to 20 lists, each keyed by (source page, target page,
// delay); nodes come from the near heap in blocks and are reused through a
// free list. Also `ttm_update_rect`, the TTM engine's way of queueing a
// changed rectangle. State: `upd_heads`, `upd_free`, `upd_nnodes`,
// `upd_flush_pairs` in the running program's data segment (intro and mission
// shell only). Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- update_rect_node: 26 bytes of the near heap ---------------------------------
inline constexpr uint16_t UPD_X = 0;        // i16: 8-pixel columns for copies, pixels for puts
inline constexpr uint16_t UPD_Y = 2;        // i16
inline constexpr uint16_t UPD_W = 4;        // i16: columns for copies, pixels for puts
inline constexpr uint16_t UPD_H = 6;        // i16
inline constexpr uint16_t UPD_SRC = 8;      // i16 source page segment, -1 for puts
inline constexpr uint16_t UPD_DST = 10;     // i16 target page segment
inline constexpr uint16_t UPD_TYPE = 12;    // i16
inline constexpr uint16_t UPD_DELAY = 14;   // i16 frames to wait
inline constexpr uint16_t UPD_AREA = 16;    // i16 w x h (16-bit)
inline constexpr uint16_t UPD_FLAGS = 18;   // i16 bit 0: first node of its block
inline constexpr uint16_t UPD_BLOCK = 20;   // far: the saved block of a put
inline constexpr uint16_t UPD_NEXT = 24;    // u16 near: next node, 0 ends
inline constexpr uint16_t UPD_NODE_BYTES = 26;
static_assert(UPD_NEXT + 2 == UPD_NODE_BYTES);

inline constexpr int16_t UPD_COPY = 1;
inline constexpr int16_t UPD_PUT = 4;
inline constexpr uint16_t UPD_FIRST_OF_BLOCK = 1;
inline constexpr int UPD_LISTS = 20;
inline constexpr int16_t UPD_GROW_NODES = 5;      // nodes per block when the free list runs dry
inline constexpr int16_t UPD_MERGE_WASTE = 20;    // cells of waste a merge may add
inline constexpr int16_t UPD_COLUMN_PIXELS = 8;
// upd_flush_pairs entries: near pointers to the source and target page words.
inline constexpr uint16_t UPD_PAIR_BYTES = 4;

// Adds ((n + 4) / 5) x 5 zeroed nodes in one block to the free list: 1, or
// 0 when the allocation fails.
int16_t upd_alloc_nodes(int16_t n);
// The data-segment address of the head whose list has that key, else of the
// first empty head, else 0.
uint16_t upd_find(int16_t source, int16_t target, int16_t delay);
// Queues a copy (type 1, clipped and in columns, merged) or a put (type 4).
void upd_add(int16_t x, int16_t y, int16_t w, int16_t h, int16_t type, int16_t source, int16_t target,
             int16_t delay, far_ptr block);
// Draws the list of that key and returns its nodes to the free list; the
// driver's read and write pages are left at the list's pages.
void upd_flush_list(int16_t source, int16_t target, int16_t delay);
// Flushes the delay-0 lists of the page pairs (one: only the second pair),
// then (not for one) ages every node by a frame; read and write pages kept.
void upd_flush(int16_t one);
void upd_discard(int16_t source, int16_t target, int16_t delay);
void upd_free_lists();
void upd_free_all();
// 1 when a copy node of a list with that target and delay overlaps the
// rectangle (pixels, compared in columns), else 0.
int16_t upd_query(int16_t x, int16_t y, int16_t w, int16_t h, int16_t target, int16_t delay);
int16_t upd_count();
// Queues every node of the first key's list again under the second key and
// empties the first list.
void upd_move_list(int16_t source1, int16_t target1, int16_t delay1, int16_t source2, int16_t target2,
                   int16_t delay2);

// Queues a rectangle that the TTM engine changed on the back page.
void ttm_update_rect(int16_t x, int16_t y, int16_t w, int16_t h);
