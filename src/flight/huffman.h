// Static Huffman tables of the tape format: a near header in the flight
// program's data segment and a node array in an EMS pool entry. Leaves are
// kept sorted by symbol; the tree is built by a fixed rule so that equal
// weights give the same codes on every run. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- Table header (16 bytes + the code buffer) -----------------------------------
inline constexpr uint16_t HT_LEAVES = 0;     // i16: N, 2..2048
inline constexpr uint16_t HT_COUNT = 2;      // i16: n, distinct symbols added
inline constexpr uint16_t HT_SUM = 4;        // i32: sum of the weights
inline constexpr uint16_t HT_CODE_BUF = 8;   // u16: near pointer to the code buffer (+16)
inline constexpr uint16_t HT_POOL = 10;      // u16: pool entry of the node array
inline constexpr uint16_t HT_ROOT_OFF = 12;  // u16: root node in the mapped pool
inline constexpr uint16_t HT_ROOT_SEG = 14;  // u16
inline constexpr uint16_t HT_HEADER_SIZE = 16;
static_assert(HT_ROOT_SEG + 2 == HT_HEADER_SIZE);

// ---- Node (10 bytes) -------------------------------------------------------------
inline constexpr uint16_t HN_WEIGHT = 0;  // i32
inline constexpr uint16_t HN_PARENT = 4;  // i16: 0 none
inline constexpr uint16_t HN_SYMBOL = 6;  // i16: leaf symbol; inner node left child
inline constexpr uint16_t HN_LEFT = 6;
inline constexpr uint16_t HN_LENGTH = 8;  // i16: leaf code length; inner node right child
inline constexpr uint16_t HN_RIGHT = 8;
inline constexpr uint16_t HN_SIZE = 10;
static_assert(HN_LENGTH + 2 == HN_SIZE);

inline constexpr int16_t HUFF_MIN_LEAVES = 2;
inline constexpr int16_t HUFF_MAX_LEAVES = 2048;

// ---- Decoder state (flight program data) -------------------------------------------
inline constexpr uint16_t KV_HUFF_SYMBOL = 0x519E;  // i16: the symbol decoded last
inline constexpr uint16_t KV_HUFF_NODES = 0x51A0;   // far: the mapped node array
inline constexpr uint16_t KV_HUFF_NODE = 0x51A4;    // far: the current node
inline constexpr uint16_t KV_HUFF_TABLE = 0x51A8;   // u16: the table being decoded
inline constexpr uint16_t KV_HUFF_LOAD_MODE = 0x0314;  // string: the table file's read mode

uint16_t huff_alloc(int16_t leaves);
int16_t huff_add(uint16_t table, int16_t symbol, int32_t weight);
int16_t huff_build(uint16_t table);
// The table built from the file named at the near offset name, or 0.
uint16_t huff_load(uint16_t name);
// Stores at the near offset index_at where the symbol is or would go;
// whether it is present.
int16_t huff_find(uint16_t table, int16_t symbol, uint16_t index_at);
// Fills the code buffer with the symbol's code (bit 0 the root's branch)
// and stores its length at length_at; the buffer's near offset, or 0.
uint16_t huff_code(uint16_t table, int16_t symbol, uint16_t length_at);
void huff_dec_begin(uint16_t table);
int16_t huff_dec_bit(int16_t bit);
int16_t huff_dec_end();
int16_t huff_depth(uint16_t table, int16_t node, far_ptr nodes);
int16_t huff_save(uint16_t name, uint16_t table);
void huff_free(uint16_t table);
