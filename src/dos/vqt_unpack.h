// The VQT bit stream and its unpacking decoder: pictures coded as a
// quadtree of one-colour, palette and raw leaves, read least significant
// bit first, decoded into a frame in DOS memory or straight onto the
// graphics driver's write page (every colour drawn, 0 included). The
// drawing decoder, which flips, clips and leaves colour 0 transparent, is
// gfx/vqt.h; both read the same stream through vqt_bits.
//
// State lies in the running program's data segment: `vqt_busy`, `vqt_ctx`
// (near pointer to the state record) and `vqt_ctx0` (the short record of
// vqt_begin). Main thread only; the busy word makes the one record
// non-reentrant.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- The state record (vqt_ctx points to it) ------------------------------
inline constexpr uint16_t VQT_BITPOS = 0;    // i32 bits consumed from the start of the data
inline constexpr uint16_t VQT_DATA = 4;      // far pointer to the coded data, normalised
inline constexpr uint16_t VQT_CTX0_BYTES = 10;
inline constexpr uint16_t VQT_DST_OFF = 8;   // u16 memory target: offset of the pixels (below 16)
inline constexpr uint16_t VQT_DST_SEG = 10;  // u16
inline constexpr uint16_t VQT_QUARTERS = 12; // 3 x (u16 offset, u16 segment), not read by the decoder
inline constexpr uint16_t VQT_ROW_OFS = 24;  // u16 per row: r x width
inline constexpr uint16_t VQT_MEM_REC_BYTES = 458;
// The rows the memory record has room for.
inline constexpr uint16_t VQT_MEM_ROWS = (VQT_MEM_REC_BYTES - VQT_ROW_OFS) / 2;
static_assert(VQT_QUARTERS + 12 == VQT_ROW_OFS);
static_assert(VQT_MEM_ROWS == 217);

// Nodes nest at most this deep: halving a 16-bit size reaches 1 x 1 after
// 16 levels, and a 1 x 1 quadrant coded as a node would repeat for ever.
// A deeper node ends the decoding of the picture.
inline constexpr int VQT_MAX_DEPTH = 20;

// One level of nesting of a decode, held by every node: entering the
// outermost level starts a picture; stop() is true once the picture has
// nested too deep, and from then on for every node and leaf of it.
class vqt_nest {
 public:
  vqt_nest();
  ~vqt_nest();
  bool stop() const;
  vqt_nest(const vqt_nest&) = delete;
  vqt_nest& operator=(const vqt_nest&) = delete;
};
// Whether the current picture was ended (leaves check it).
bool vqt_stopped();

// Claims the decoder for the coded data: 0 when it is busy, else the near
// address of vqt_ctx0, set to the data and bit position 0 (the caller
// stores it in vqt_ctx).
uint16_t vqt_begin(far_ptr data);
void vqt_end();
// The next n-bit field of the stream vqt_ctx describes (n 1..8; any other
// n returns 0 and still advances the position by n).
uint16_t vqt_bits(int16_t n);

// One node or leaf of the unpacking decoder into the memory target of the
// state record, or onto the write page (driver slots 22 and 10). A leaf
// whose width or height is 0 reads nothing; a node reads its 4 bits unless
// both are 0.
void vqt_mem_node(int16_t x, int16_t y, int16_t w, int16_t h);
void vqt_mem_leaf(int16_t x, int16_t y, int16_t w, int16_t h);
void vqt_scr_node(int16_t x, int16_t y, int16_t w, int16_t h);
void vqt_scr_leaf(int16_t x, int16_t y, int16_t w, int16_t h);

// Points vqt_ctx at the record rec, sets its memory target (a frame of w x h pixels at
// the normalised address pixels: destination, quarters, row offsets) and
// decodes the frame with vqt_mem_node (0, 0, w, h) from the record's bit
// position. A frame taller than the record's 217 rows, or whose pixels
// would pass the end of their segment, stays unwritten: false.
bool vqt_mem_frame(uint16_t rec, far_ptr pixels, uint16_t w, uint16_t h);

// Copies n bytes forward from src to dst, each offset wrapping within its
// segment.
void far_copy(far_ptr dst, far_ptr src, uint16_t n);

// Bit length of v (0 for 0).
inline int vqt_bitlen(uint32_t v) {
  int n = 0;
  while (v) {
    ++n;
    v >>= 1;
  }
  return n;
}
// The leaf header rule: bits of t for a leaf of n pixels, and whether a
// leaf of n pixels and t + 1 colours is palette-coded.
inline int vqt_count_bits(uint32_t n) { return n <= 255 ? vqt_bitlen(n - 1) : 8; }
inline bool vqt_is_palette(uint32_t n, uint32_t t) {
  const uint32_t g = static_cast<uint32_t>(vqt_bitlen(t));
  return n * g + (t + 1) * 8 < n * 8;
}
