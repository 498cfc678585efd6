/*
 * Walks the chunks once, keeping the header fields, the colours and the raw BODY bytes, and turns
 * bits into pixel indices only after the walk, when the sizes from BMHD are known. Numbers are
 * read through one big-endian helper that throws instead of reading past the end. Chunks of other
 * kinds are recorded in the chunk order and skipped.
 */
#include "kit/kit_ilbm.h"

#include <stdexcept>

namespace kit {

namespace {

uint32_t be(const std::string& b, size_t at, int n) {
  if (at + static_cast<size_t>(n) > b.size()) throw std::runtime_error("ilbm: truncated");
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
  return v;
}

}  // namespace

Ilbm ilbm_read(const std::string& f) {
  if (f.size() < 12 || f.compare(0, 4, "FORM") != 0 || f.compare(8, 4, "ILBM") != 0)
    throw std::runtime_error("ilbm: not a FORM ILBM");
  Ilbm out;
  out.form_size = be(f, 4, 4);
  // The stored size leaves out the identifier and the size field itself, so a 100-byte file must
  // say 92.
  if (out.form_size + 8 != f.size()) throw std::runtime_error("ilbm: FORM size does not match the file");
  std::string body;
  bool have_header = false, have_body = false;
  size_t at = 12;
  while (at < f.size()) {
    const std::string id = f.substr(at, 4);
    const uint32_t n = be(f, at + 4, 4);
    const size_t data = at + 8;
    // Checked before the data is used, so the colour bytes taken straight from f below stay inside
    // the file.
    if (data + n > f.size()) throw std::runtime_error("ilbm: chunk " + id + " runs past the end");
    out.chunk_order.push_back(id);
    if (id == "BMHD") {
      if (n != 20) throw std::runtime_error("ilbm: BMHD is not 20 bytes");
      out.width = static_cast<int>(be(f, data, 2));
      out.height = static_cast<int>(be(f, data + 2, 2));
      out.x_origin = static_cast<int>(be(f, data + 4, 2));
      out.y_origin = static_cast<int>(be(f, data + 6, 2));
      out.planes = static_cast<int>(be(f, data + 8, 1));
      out.masking = static_cast<int>(be(f, data + 9, 1));
      out.compression = static_cast<int>(be(f, data + 10, 1));
      out.transparent = static_cast<int>(be(f, data + 12, 2));
      out.x_aspect = static_cast<int>(be(f, data + 14, 1));
      out.y_aspect = static_cast<int>(be(f, data + 15, 1));
      out.page_width = static_cast<int>(be(f, data + 16, 2));
      out.page_height = static_cast<int>(be(f, data + 18, 2));
      have_header = true;
    } else if (id == "CMAP") {
      if (n % 3 != 0) throw std::runtime_error("ilbm: CMAP is not whole colours");
      for (size_t i = 0; i < n; i += 3)
        out.colours.push_back({static_cast<uint8_t>(f[data + i]), static_cast<uint8_t>(f[data + i + 1]),
                               static_cast<uint8_t>(f[data + i + 2])});
    } else if (id == "BODY") {
      body = f.substr(data, n);
      have_body = true;
    }
    // The padding byte is not part of n: a 5-byte chunk moves at by 8 + 6 bytes.
    at = data + n + (n & 1);  // chunks are padded to even lengths
  }
  if (!have_header || !have_body) throw std::runtime_error("ilbm: BMHD or BODY missing");
  if (out.compression != 0 || out.masking != 0) throw std::runtime_error("ilbm: only plain uncompressed bodies");
  // Each row: plane 0's bits, plane 1's ..., each a whole number of 16-bit
  // words, the leftmost pixel in the most significant bit.
  const size_t row_bytes = static_cast<size_t>((out.width + 15) / 16 * 2);
  // A 320x200 picture with 4 planes has 40-byte rows and needs 40 * 4 * 200 = 32000 bytes. The
  // exact match keeps the unchecked body reads below in range.
  if (body.size() != row_bytes * static_cast<size_t>(out.planes) * static_cast<size_t>(out.height))
    throw std::runtime_error("ilbm: BODY size does not match the header");
  out.indices.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0);
  for (int y = 0; y < out.height; ++y)
    for (int p = 0; p < out.planes; ++p) {
      const size_t row = (static_cast<size_t>(y) * static_cast<size_t>(out.planes) + static_cast<size_t>(p)) * row_bytes;
      for (int x = 0; x < out.width; ++x) {
        const auto byte = static_cast<uint8_t>(body[row + static_cast<size_t>(x / 8)]);
        // Pixel x = 10 is bit 5 of the row's byte 1. Plane p supplies bit p of the index, so a
        // pixel set in planes 0 and 2 gets index 5.
        if ((byte >> (7 - x % 8)) & 1) out.indices[static_cast<size_t>(y) * out.width + x] |= static_cast<uint8_t>(1u << p);
      }
    }
  return out;
}

}  // namespace kit
