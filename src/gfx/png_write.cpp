#include "gfx/png_write.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

// CRC-32 of PNG and zlib: reflected polynomial EDB88320h; the register
// starts at all ones and is complemented at the end. The table is built on
// first use.
const uint32_t* crc_table() {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  return table.data();
}

uint32_t crc_update(uint32_t reg, const uint8_t* p, size_t n) {
  const uint32_t* t = crc_table();
  for (size_t i = 0; i < n; ++i) reg = t[(reg ^ p[i]) & 0xFFu] ^ (reg >> 8);
  return reg;
}

// Adler-32 (modulus 65521); sums are reduced every 5552 bytes, the longest
// run that cannot overflow 32 bits.
struct adler32 {
  uint32_t a = 1, b = 0;
  void update(const uint8_t* p, size_t n) {
    while (n > 0) {
      size_t run = std::min<size_t>(n, 5552);
      n -= run;
      for (size_t i = 0; i < run; ++i) {
        a += p[i];
        b += a;
      }
      p += run;
      a %= 65521u;
      b %= 65521u;
    }
  }
  uint32_t value() const { return (b << 16) | a; }
};

void pw_put_be32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

// A file being written, with the CRC register of the chunk in progress.
struct png_out {
  std::FILE* f;
  bool ok = true;
  uint32_t crc = 0;
  void raw(const void* p, size_t n) {
    if (ok && n > 0 && std::fwrite(p, 1, n, f) != n) ok = false;
  }
  void begin(const char* type, uint32_t length) {
    uint8_t head[8];
    pw_put_be32(head, length);
    std::memcpy(head + 4, type, 4);
    raw(head, 8);
    crc = crc_update(0xFFFFFFFFu, head + 4, 4);
  }
  void data(const uint8_t* p, size_t n) {
    raw(p, n);
    crc = crc_update(crc, p, n);
  }
  void end() {
    uint8_t tail[4];
    pw_put_be32(tail, crc ^ 0xFFFFFFFFu);
    raw(tail, 4);
  }
};

constexpr uint32_t kMaxBlock = 65535;
constexpr uint64_t kMaxChunk = 0x7FFFFFFF;  // PNG's limit for a chunk length

}  // namespace

bool chunk(std::FILE* file, const char* type, const uint8_t* data, uint32_t length) {
  png_out out{file};
  out.begin(type, length);
  out.data(data, length);
  out.end();
  return out.ok;
}

bool png_write_rgb(const char* path, int width, int height, const uint8_t* rgb) {
  if (!path || width < 0 || height < 0) return false;
  // Image data: each row is filter byte 0 then the row's RGB bytes; an
  // image without pixels has no data at all.
  const uint64_t w = static_cast<uint64_t>(width), h = static_cast<uint64_t>(height);
  const uint64_t row_len = 1 + 3 * w;
  const uint64_t raw_len = (w == 0 || h == 0) ? 0 : h * row_len;
  if (raw_len > 0 && !rgb) return false;
  const uint64_t blocks = raw_len == 0 ? 1 : (raw_len + kMaxBlock - 1) / kMaxBlock;
  const uint64_t idat_len = 2 + 5 * blocks + raw_len + 4;
  if (idat_len > kMaxChunk) return false;

  std::FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  png_out out{f};

  static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  out.raw(signature, sizeof signature);

  uint8_t ihdr[13];
  pw_put_be32(ihdr, static_cast<uint32_t>(w));
  pw_put_be32(ihdr + 4, static_cast<uint32_t>(h));
  ihdr[8] = 8;    // bit depth
  ihdr[9] = 2;    // colour type RGB
  ihdr[10] = 0;   // compression
  ihdr[11] = 0;   // filter
  ihdr[12] = 0;   // interlace
  out.ok = out.ok && chunk(f, "IHDR", ihdr, sizeof ihdr);

  // One IDAT: zlib header, stored blocks, Adler-32 of the image data.
  out.begin("IDAT", static_cast<uint32_t>(idat_len));
  static const uint8_t zlib_head[2] = {0x78, 0x01};
  out.data(zlib_head, 2);
  std::vector<uint8_t> block(static_cast<size_t>(std::min<uint64_t>(raw_len, kMaxBlock)));
  adler32 adler;
  uint64_t remaining = raw_len;
  uint64_t row = 0, off = 0;  // position of the next byte in the image data
  do {
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(remaining, kMaxBlock));
    size_t i = 0;
    while (i < n) {
      if (off == 0) {
        block[i++] = 0;  // filter: none
        off = 1;
        continue;
      }
      const size_t take = static_cast<size_t>(std::min<uint64_t>(n - i, row_len - off));
      std::memcpy(block.data() + i, rgb + row * (row_len - 1) + (off - 1), take);
      i += take;
      off += take;
      if (off == row_len) {
        off = 0;
        ++row;
      }
    }
    remaining -= n;
    const uint16_t len = static_cast<uint16_t>(n);
    const uint16_t nlen = static_cast<uint16_t>(~len);
    const uint8_t head[5] = {static_cast<uint8_t>(remaining == 0 ? 1 : 0),
                             static_cast<uint8_t>(len & 0xFF), static_cast<uint8_t>(len >> 8),
                             static_cast<uint8_t>(nlen & 0xFF), static_cast<uint8_t>(nlen >> 8)};
    out.data(head, 5);
    out.data(block.data(), n);
    adler.update(block.data(), n);
  } while (remaining > 0);
  uint8_t tail[4];
  pw_put_be32(tail, adler.value());
  out.data(tail, 4);
  out.end();

  out.ok = out.ok && chunk(f, "IEND", nullptr, 0);

  const bool closed = std::fclose(f) == 0;
  if (!out.ok || !closed) {
    // No truncated picture is left behind (only a plain file is removed:
    // the path may name a device).
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) std::filesystem::remove(path, ec);
    return false;
  }
  return true;
}
