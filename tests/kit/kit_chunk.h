// Kit for tagged chunk files and packed streams: an independent writer of
// chunk files (trees of tagged chunks, and raw headers for damaged ones),
// independent run-length and LZW encoders (the LZW one compress-style: 12-bit
// codes, block mode, no magic header, width changes and clear codes) and the
// 5-byte packed header, so that the readers are tested against data they
// did not write. Plain code: the benchmarks and the fuzz targets use it too.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/mem.h"
#include "kit/kit_mz.h"  // Bytes

namespace kit {

// ---- Chunk files ----------------------------------------------------------

// A chunk: a leaf with a body, or a container of further chunks.
struct Chunk {
  std::string tag;  // four characters, the last one ':' by convention
  Bytes body;       // a leaf's body
  std::vector<Chunk> kids;
  bool container = false;
};
Chunk chunk_leaf(const std::string& tag, const Bytes& body);
Chunk chunk_leaf(const std::string& tag, const std::string& body);
Chunk chunk_box(const std::string& tag, std::vector<Chunk> kids);

// The chunks one after another: each an 8-byte header (tag, u32 size with
// bit 31 set for a container) and its body; a container's body is its
// children's bytes.
Bytes chunk_file(const std::vector<Chunk>& top);
// One header with any size field, for damaged files.
Bytes chunk_header(const std::string& tag, uint32_t size_field);

// Where the chunks of chunk_file(top) lie: for each chunk in file order
// (depth first), its full tag path and its body's file offset and size.
struct ChunkPlace {
  std::string path;
  uint32_t body = 0;
  uint32_t size = 0;
};
std::vector<ChunkPlace> chunk_places(const std::vector<Chunk>& top);

// ---- Packed bodies ----------------------------------------------------------

// The 5-byte header (method, u32 unpacked size) and the packed bytes.
Bytes packed_body(uint8_t method, uint32_t unpacked, const Bytes& packed);

// Run-length coding: a control byte c (1..127) followed by c literal bytes,
// or 80h | c followed by one byte repeated c times. Runs of min_run or more
// equal bytes become run pieces.
Bytes rle_encode(const Bytes& data, size_t min_run = 3);

// compress-style LZW: codes from 9 to 12 bits, packed least significant bit
// first in groups of n_bits bytes (8 codes); when the width grows or a clear
// code (256) is written, the group is written out whole and the next code
// starts a new one; the last group is cut to the bytes it uses. A full table
// is cleared (clear code) when clear_when_full is set; clear_every > 0 also
// writes a clear code after every that many codes (at any width).
struct LzwOptions {
  bool clear_when_full = true;
  size_t clear_every = 0;
};
Bytes lzw_encode(const Bytes& data, const LzwOptions& opt = {});

// What the encoder did, for checking that a test's data reaches what it is
// meant to exercise.
struct LzwStats {
  int max_bits = 0;       // the widest code written
  int clears = 0;         // clear codes written
  size_t codes = 0;       // codes written, clear codes included
  size_t longest = 0;     // the longest string one code stands for
};
Bytes lzw_encode(const Bytes& data, const LzwOptions& opt, LzwStats* stats);

// Codes of one fixed width packed least significant bit first, as a
// stream whose width never changes carries them (for hand-made streams).
Bytes lzw_pack_codes(const std::vector<int>& codes, int bits = 9);

// Bytes that are easy to predict but not trivial to pack.
Bytes sample_bytes(size_t n, uint32_t seed);
Bytes bytes_of(const std::string& s);

// ---- The programs' variables ------------------------------------------------

// Places for the chunk and packed-stream arrays of a synthetic layout whose
// variables are closer together than these arrays are long (each entry an
// index and its data-segment offset, from `at` on, within 2 KiB).
std::vector<std::pair<int, uint16_t>> chunk_var_places(uint16_t at);
inline constexpr uint16_t CHUNK_VAR_PLACES_BYTES = 0x0800;
// The bytes the places take (at most CHUNK_VAR_PLACES_BYTES).
uint16_t chunk_var_places_used();

// Plants the packed-stream method table (methods 0..2, 14 bytes each) at a
// data-segment offset: ring sizes, scratch sizes for reading, and the LZW
// flag of method 2.
struct PkMethodSizes {
  uint16_t ring[3] = {128, 128, 128};
  uint16_t scratch[3] = {0, 0, 18000};
};
void plant_pk_methods(uint16_t at, const PkMethodSizes& sizes = {});

// n bytes from the end of the DOS block at `block` (offset 0, its size from
// its arena control block) on: the next block's control block, then that
// block's data. What a write past the block's end would hit first.
Bytes bytes_past_block(far_ptr block, uint32_t n);

}  // namespace kit
