// Bitmap sets and their loaders. A set is a near pointer to a
// zero-terminated array of near pointers to 10-byte frame headers, whose
// first entry is also the start of the one header block; in every form but
// the kept-coded VQT one the pixels of all frames lie in one DOS block
// named by the first frame. The loaders read a BMP resource ("BMP:INF:" and
// the chunks of its form) from an open chunk handle or a file name, and
// close only what they opened. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// bitmap_frame type words the loaders set.
inline constexpr int16_t BMP_TYPE_VQT = -1;       // kept VQT-coded
inline constexpr int16_t BMP_TYPE_SCN = -2;       // SCN run-length
inline constexpr int16_t BMP_TYPE_OPAQUE = -3;
inline constexpr int16_t BMP_TYPE_UNPACKED = -4;  // unpacked from VQT, drawn as plain
inline constexpr uint16_t BMP_HDR_BYTES = 10;

// The largest frame: its pixels stay inside one segment from a
// normalised pointer.
inline constexpr uint32_t BMP_FRAME_MAX = 0xFFF0;
// Pieces of the plane unpacking, and the shared unpacking scratch that the
// plane loader lends the VQT unpacking (15044 bytes of near heap, once
// 15556 are known to be free; the VQT unpacking uses 15028 of them).
inline constexpr uint16_t BMP_PIECE = 0x7FFF;
inline constexpr uint16_t PK_SCRATCH_CHECK = 15556;
inline constexpr uint16_t PK_SCRATCH_BYTES = 15044;
inline constexpr uint16_t PK_SCRATCH_VQT = 15028;
// The flight program's far reads go through a 20-byte temporary.
inline constexpr uint16_t KV_FAR_READ_PIECE = 20;

// Frees the first frame's pixel block, the header block and the array; a
// null set does nothing.
void bmp_free(uint16_t set);
// Frees the header block and the array only (the pixels moved elsewhere).
void bmp_free_table(uint16_t set);
// Number of frames; 0 for a null set or an empty list.
int16_t bmp_count(uint16_t set);
int16_t intro_bmp_count(uint16_t set);
int16_t lm_bmp_count(uint16_t set);
int16_t kv_bmp_count(uint16_t set);

// Reads "BMP:INF:" and allocates the set and its zeroed headers with the
// widths and heights; stores the count and the set at the near words count
// and set. 1, or 0 with nothing left allocated (a count of 0, or a frame
// wider or taller than 7FFFh or larger than BMP_FRAME_MAX, fails too).
int16_t bmp_info_list(uint16_t h, uint16_t count, uint16_t set);
// A BMP in any form: the set, or 0 with nothing left allocated.
uint16_t bmp_load(uint16_t file_or_handle);
// The plane form (BIN:, with VGA: or AMG: on a DAC): the set, or 0.
uint16_t bmp_load_planes(uint16_t file_or_handle);

// Reads n bytes into far memory: the program's far read (INTRO, LM) or the
// flight program's through a 20-byte temporary. 1 when all came, else 0.
int16_t read_far_block(far_ptr dst, uint32_t n, uint16_t h);
// The flight program's far read of size x count bytes: the bytes read.
uint32_t kv_fread_far_4bb7(far_ptr dst, uint16_t size, uint16_t count, uint16_t h);
// Driver slot 13: the total pixel bytes of a set; fills the near word.
uint32_t drv_call_bm_size(uint16_t set, uint16_t word);
// Expands n bytes of 1-bit pixels into 4n bytes of two 4-bit pixels each
// (a set bit gives 1 in its nibble, high bit first), from the end backwards
// so that src and dst may be the same block.
void amiga_to_nibbles(far_ptr src, far_ptr dst, uint16_t n);
