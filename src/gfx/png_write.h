// A small self-contained PNG encoder: 8-bit RGB, one IDAT holding a zlib
// stream of stored (uncompressed) deflate blocks. Used for snapshots and the
// developer self-tests' pictures; it needs no compression library.
#pragma once

#include <cstdint>
#include <cstdio>

// Writes width x height RGB pixels (3 bytes each, rows top to bottom) as a
// PNG file. An image with no pixels (width or height 0) is a valid file with
// one empty final block. Returns false, leaving no file behind, when the
// sizes are negative or too large for one PNG, the pixels are missing, the
// file cannot be created, or any write or the close fails.
bool png_write_rgb(const char* path, int width, int height, const uint8_t* rgb);

// Writes one PNG chunk: big-endian data length, the 4-byte type, the data
// and the CRC-32 of type and data. Returns false when a write fails.
bool chunk(std::FILE* file, const char* type, const uint8_t* data, uint32_t length);
