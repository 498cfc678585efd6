// Independent readers of the PNG writer's byte layout: the chunk list and a
// zlib stream made of stored deflate blocks. They check structure only and
// throw std::runtime_error on anything malformed; CRC and Adler values are
// returned as stored so that tests can compare them with zlib's own.
// Also a frame source that paints known pictures for the host's snapshots.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kit {

struct PngChunk {
  std::string type;
  std::vector<uint8_t> data;
  uint32_t crc = 0;  // as stored in the file
};
// Splits a PNG file's bytes after the 8-byte signature into its chunks.
std::vector<PngChunk> png_chunks(const std::string& file_bytes);

struct StoredBlock {
  bool final = false;
  uint16_t len = 0, nlen = 0;
};
struct ZlibStored {
  uint8_t cmf = 0, flg = 0;
  std::vector<StoredBlock> blocks;
  std::vector<uint8_t> data;  // the blocks' bytes joined
  uint32_t adler = 0;         // as stored (big-endian trailer)
};
// Parses a zlib stream whose deflate blocks are all stored ones; the stream
// must end right after the Adler-32 trailer.
ZlibStored zlib_parse_stored(const std::vector<uint8_t>& z);

// Pixel (x, y) of test picture n as ARGB8888 (opaque; red, green and blue
// all depend on n, x and y).
uint32_t test_picture_pixel(uint32_t n, int x, int y);
// The same picture as RGB bytes, rows top to bottom.
std::vector<uint8_t> test_picture_rgb(uint32_t n, int w, int h);
// Installs a host frame source of w x h pixels that paints test picture n
// and reports a change at its next composition after show_test_picture(n);
// every other composition reports no change.
void install_test_picture(int w, int h);
void show_test_picture(uint32_t n);

// Names of the entries of a folder, sorted.
std::vector<std::string> list_dir(const std::string& dir);

}  // namespace kit
