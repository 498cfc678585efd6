/*
 * Takes picture files apart for tests and supplies a picture with known pixels to compare them
 * with. The two parsers work on bytes in memory, throw runtime_error when the structure breaks,
 * and hand back checksums and length complements as read, without comparing them. For the picture,
 * install_test_picture sets the size and registers the painter, show_test_picture marks a number
 * as waiting, and the painter draws it when the host next asks; test_picture_rgb gives the same
 * pixels as bytes.
 */
#include "kit/kit_png.h"

#include "core/host/host.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace kit {

namespace {
uint32_t be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
}  // namespace

std::vector<PngChunk> png_chunks(const std::string& file_bytes) {
  static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  const auto* b = reinterpret_cast<const uint8_t*>(file_bytes.data());
  const size_t n = file_bytes.size();
  if (n < 8 || !std::equal(sig, sig + 8, b)) throw std::runtime_error("png: bad signature");
  std::vector<PngChunk> out;
  size_t pos = 8;
  while (pos < n) {
    if (n - pos < 12) throw std::runtime_error("png: truncated chunk header");
    const uint32_t len = be32(b + pos);
    // At least 12 bytes remain after the check above, so this unsigned subtraction cannot wrap.
    if (n - pos - 12 < len) throw std::runtime_error("png: truncated chunk data");
    PngChunk c;
    c.type.assign(reinterpret_cast<const char*>(b + pos + 4), 4);
    c.data.assign(b + pos + 8, b + pos + 8 + len);
    c.crc = be32(b + pos + 8 + len);
    out.push_back(std::move(c));
    // Four bytes each of length, type and CRC go with the data: a 13-byte first chunk moves pos
    // from 8 to 33.
    pos += 12 + len;
  }
  return out;
}

ZlibStored zlib_parse_stored(const std::vector<uint8_t>& z) {
  ZlibStored out;
  if (z.size() < 2) throw std::runtime_error("zlib: no header");
  out.cmf = z[0];
  out.flg = z[1];
  size_t pos = 2;
  for (;;) {
    // If no block is marked final, the loop reaches the 4-byte trailer and throws here, as a block
    // header needs 5 bytes.
    if (z.size() - pos < 5) throw std::runtime_error("zlib: truncated block header");
    // A stored block starting on a byte boundary: BFINAL in bit 0, BTYPE 00
    // in bits 1-2, the rest of the byte is padding.
    const uint8_t h = z[pos];
    if ((h & 0x06) != 0) throw std::runtime_error("zlib: block is not stored");
    StoredBlock blk;
    blk.final = (h & 1) != 0;
    blk.len = static_cast<uint16_t>(z[pos + 1] | (z[pos + 2] << 8));
    blk.nlen = static_cast<uint16_t>(z[pos + 3] | (z[pos + 4] << 8));
    pos += 5;
    if (z.size() - pos < blk.len) throw std::runtime_error("zlib: truncated block data");
    out.data.insert(out.data.end(), z.begin() + static_cast<long>(pos),
                    z.begin() + static_cast<long>(pos + blk.len));
    pos += blk.len;
    out.blocks.push_back(blk);
    if (blk.final) break;
  }
  if (z.size() - pos != 4) throw std::runtime_error("zlib: trailer is not 4 bytes");
  out.adler = be32(z.data() + pos);
  return out;
}

namespace {
int g_pic_w = 0, g_pic_h = 0;
uint32_t g_pic_n = 0;
bool g_pic_pending = false;

bool paint_test_picture(uint32_t* frame) {
  if (!g_pic_pending) return false;
  // Cleared so that one show gives one painted frame; after two shows in a row only the later
  // number is drawn.
  g_pic_pending = false;
  for (int y = 0; y < g_pic_h; ++y)
    for (int x = 0; x < g_pic_w; ++x) frame[y * g_pic_w + x] = test_picture_pixel(g_pic_n, x, y);
  return true;
}
}  // namespace

// Sums are cut to 8 bits, so n and n + 256 look the same. For n = 1, x = 2, y = 3: red 37 + 22 =
// 59, green 59 + 39 = 98, blue 83 + 35 + 1 = 119, giving 0xFF3B6277.
uint32_t test_picture_pixel(uint32_t n, int x, int y) {
  const uint32_t r = (n * 37u + static_cast<uint32_t>(x) * 11u) & 0xFFu;
  const uint32_t g = (n * 59u + static_cast<uint32_t>(y) * 13u) & 0xFFu;
  const uint32_t b = (n * 83u + static_cast<uint32_t>(x + y) * 7u + 1u) & 0xFFu;
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

std::vector<uint8_t> test_picture_rgb(uint32_t n, int w, int h) {
  std::vector<uint8_t> out;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t px = test_picture_pixel(n, x, y);
      out.push_back(static_cast<uint8_t>(px >> 16));
      out.push_back(static_cast<uint8_t>(px >> 8));
      out.push_back(static_cast<uint8_t>(px));
    }
  return out;
}

void install_test_picture(int w, int h) {
  g_pic_w = w;
  g_pic_h = h;
  // A picture still waiting is dropped, so show_test_picture must come after this call.
  g_pic_pending = false;
  host_set_frame_source(paint_test_picture, w, h);
}

void show_test_picture(uint32_t n) {
  g_pic_n = n;
  g_pic_pending = true;
}

std::vector<std::string> list_dir(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
  // directory_iterator promises no order; sorting makes the lists comparable.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace kit
