/*
 * Builds picture resource files from pixels or from frames already coded. The coded forms go
 * through coded_file and the plane forms through plane_chunks; both produce a list of child chunks
 * that bmp_file or scr_file puts in a container. Sizes are written as given, and scr_plane_file is
 * the one writer that checks them against the pixels.
 */
#include "kit/kit_bmp_file.h"
#include "kit/kit_bytes.h"

#include <stdexcept>

namespace kit {

namespace {

Bytes coded_file(const char* tag, const std::vector<Size>& sizes, const std::vector<Bytes>& coded, int form,
                 bool rle, bool scl) {
  Bytes body;
  std::vector<uint32_t> offs;
  for (const Bytes& c : coded) {
    // The offset is taken before the frame is appended, so frames of 5 and 3 bytes get 0 and 5.
    offs.push_back(static_cast<uint32_t>(body.size()));
    body.insert(body.end(), c.begin(), c.end());
  }
  std::vector<Chunk> kids = {chunk_leaf("INF:", bmp_inf(sizes)), chunk_leaf(tag, body)};
  if (form == 0) {
    kids.push_back(chunk_leaf("OFF:", bmp_off(offs)));
  } else {
    // A real offset list starts with 0, because the first frame is at the start of the body. A
    // first value of 1 therefore can't be mistaken for one.
    Bytes off;
    push32(off, 1);
    kids.push_back(chunk_leaf("OFF:", off));
  }
  // These two chunks have empty bodies; their presence alone carries the flag.
  if (rle) kids.push_back(chunk_leaf("RLE:", Bytes{}));
  if (scl) kids.push_back(chunk_leaf("SCL:", Bytes{}));
  return bmp_file(kids);
}

std::vector<Chunk> plane_chunks(const Bytes& pixels, HiPlane hi, uint8_t method) {
  // Each plane is packed as a stream of its own. With HiPlane::None the bits above the low nibble
  // are dropped.
  std::vector<Chunk> kids = {chunk_leaf("BIN:", packed(nibble_plane(pixels, false), method))};
  if (hi == HiPlane::Vga) kids.push_back(chunk_leaf("VGA:", packed(nibble_plane(pixels, true), method)));
  if (hi == HiPlane::Amg) kids.push_back(chunk_leaf("AMG:", packed(bit4_plane(pixels), method)));
  return kids;
}

}  // namespace

Bytes bmp_inf(const std::vector<Size>& sizes) {
  Bytes b;
  push16(b, static_cast<uint32_t>(sizes.size()));
  // All widths precede the heights: 8 x 4 and 16 x 2 give 2, 8, 16, 4, 2.
  for (const Size& s : sizes) push16(b, static_cast<uint32_t>(s.first));
  for (const Size& s : sizes) push16(b, static_cast<uint32_t>(s.second));
  return b;
}

Bytes bmp_inf_one(int n, Size size) {
  Bytes b;
  push16(b, static_cast<uint32_t>(n));
  push16(b, static_cast<uint32_t>(size.first));
  push16(b, static_cast<uint32_t>(size.second));
  return b;
}

Bytes bmp_off(const std::vector<uint32_t>& offsets) {
  Bytes b;
  for (uint32_t o : offsets) push32(b, o);
  return b;
}

Bytes bmp_mtx(const std::vector<std::vector<uint16_t>>& map) {
  Bytes b;
  // The first row sets the column count. A shorter later row makes at() throw, and extra cells in
  // a longer one are left out.
  const size_t rows = map.size(), cols = rows ? map[0].size() : 0;
  push16(b, static_cast<uint32_t>(cols));
  push16(b, static_cast<uint32_t>(rows));
  // Cells are written column by column: rows {1, 2} and {3, 4} give 1, 3, 2, 4.
  for (size_t c = 0; c < cols; ++c)
    for (size_t r = 0; r < rows; ++r) push16(b, map[r].at(c));
  return b;
}

Bytes nibble_plane(const Bytes& pixels, bool high) {
  Bytes b;
  for (size_t i = 0; i < pixels.size(); i += 2) {
    // An odd last pixel is paired with 0. Pixels 1Ah and 05h give A5h in the low plane and 10h in
    // the high one. Frames are not padded apart, so one with an odd pixel count shares a byte with
    // the next.
    auto nib = [&](size_t k) { return k < pixels.size() ? (high ? pixels[k] >> 4 : pixels[k]) & 0x0F : 0; };
    b.push_back(static_cast<uint8_t>(nib(i) << 4 | nib(i + 1)));
  }
  return b;
}

Bytes bit4_plane(const Bytes& pixels) {
  Bytes b((pixels.size() + 7) / 8, 0);
  for (size_t i = 0; i < pixels.size(); ++i)
    if (pixels[i] & 0x10) b[i / 8] = static_cast<uint8_t>(b[i / 8] | 0x80 >> (i % 8));
  return b;
}

Bytes packed(const Bytes& raw, uint8_t method) {
  // A method other than 1 or 2 leaves the bytes as they are, but its number still goes into the
  // header along with the unpacked size.
  const Bytes p = method == 1 ? rle_encode(raw) : method == 2 ? lzw_encode(raw) : raw;
  return packed_body(method, static_cast<uint32_t>(raw.size()), p);
}

Bytes bmp_file(const std::vector<Chunk>& kids) { return chunk_file({chunk_box("BMP:", kids)}); }
Bytes scr_file(const std::vector<Chunk>& kids) { return chunk_file({chunk_box("SCR:", kids)}); }

Bytes bmp_scn_file(const std::vector<Size>& sizes, const std::vector<Bytes>& coded, bool rle, bool scl) {
  return coded_file("SCN:", sizes, coded, 0, rle, scl);
}

Bytes bmp_vqt_file(const std::vector<Size>& sizes, const std::vector<Bytes>& coded, bool keep, bool rle, bool scl) {
  return coded_file("VQT:", sizes, coded, keep ? 0 : 1, rle, scl);
}

Bytes bmp_plane_file(const std::vector<Size>& sizes, const Bytes& pixels, HiPlane hi, uint8_t method) {
  std::vector<Chunk> kids = {chunk_leaf("INF:", bmp_inf(sizes))};
  for (Chunk& c : plane_chunks(pixels, hi, method)) kids.push_back(std::move(c));
  return bmp_file(kids);
}

Bytes frames_pixels(const std::vector<Bytes>& frames) {
  Bytes all;
  for (const Bytes& f : frames) all.insert(all.end(), f.begin(), f.end());
  return all;
}

Bytes scr_vqt_file(const Bytes& coded) { return scr_file({chunk_leaf("VQT:", coded)}); }

Bytes scr_plane_file(int w, int h, const Bytes& pixels, HiPlane hi, uint8_t method, bool dim) {
  if (pixels.size() != static_cast<size_t>(w * h)) throw std::invalid_argument("scr_plane_file: size");
  std::vector<Chunk> kids;
  // A 320 x 200 picture normally goes without DIM:; dim forces the chunk in.
  if (dim || w != 320 || h != 200) {
    Bytes d;
    push16(d, static_cast<uint32_t>(w));
    push16(d, static_cast<uint32_t>(h));
    kids.push_back(chunk_leaf("DIM:", d));
  }
  for (Chunk& c : plane_chunks(pixels, hi, method)) kids.push_back(std::move(c));
  return scr_file(kids);
}

}  // namespace kit
