/*
 * Writes small RGB pictures with png_write_rgb into a temporary folder and checks the resulting
 * files from two sides. The kit's PNG reader must give back the exact pixels, and check_file takes
 * the chunks apart, recomputes every CRC and the Adler sum with zlib itself, and returns the
 * parsed stored blocks. The tests compare those blocks with rows_with_filter, which builds the
 * expected stream from the same pixels that pattern made. Refused calls must return false and
 * leave no file behind.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <vector>

#include "gfx/png_write.h"
#include "kit/kit.h"
#include "kit/kit_png.h"

namespace test_gfx_png_write {

namespace {

// A picture in which neighbouring pixels, rows and channels all differ.
std::vector<uint8_t> pattern(int w, int h) {
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
  // The second term is the row number, since i / 3 / w counts whole rows. With w = 7, byte 21
  // opens row 1 and gets 147 + 1 = 148, while the byte above it is 0.
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>((i * 7 + i / 3 / static_cast<size_t>(w)) & 0xFF);
  return rgb;
}

// The image data the stream must carry: each row is filter 0 then its bytes.
std::vector<uint8_t> rows_with_filter(const std::vector<uint8_t>& rgb, int w, int h) {
  std::vector<uint8_t> out;
  for (int y = 0; y < h; ++y) {
    out.push_back(0);
    auto row = rgb.begin() + static_cast<long>(y) * w * 3;
    out.insert(out.end(), row, row + w * 3);
  }
  return out;
}

// A PNG chunk's CRC covers the four type letters and the data, but not the length field.
uint32_t zlib_crc(const kit::PngChunk& c) {
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(c.type.data()), 4);
  // zlib's crc32 returns its start value when the buffer is null, which an empty vector's data()
  // may be. Without the test, IEND would lose the CRC of its type.
  if (!c.data.empty()) crc = crc32(crc, c.data.data(), static_cast<uInt>(c.data.size()));
  return static_cast<uint32_t>(crc);
}

// The bytes are widened before shifting, because a byte of 0x80 or more shifted by 24 does not fit
// an int. 00 00 01 40 gives 320.
uint32_t be32(const uint8_t* p) { return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3]; }

// Checks the chunk layout, IHDR and every CRC; returns the parsed stream.
kit::ZlibStored check_file(const kit::TempDir& dir, const std::string& name, int w, int h) {
  auto chunks = kit::png_chunks(dir.read(name));
  EXPECT_EQ(chunks.size(), 3u);
  EXPECT_EQ(chunks.at(0).type, "IHDR");
  EXPECT_EQ(chunks.at(1).type, "IDAT");
  EXPECT_EQ(chunks.at(2).type, "IEND");
  EXPECT_TRUE(chunks.at(2).data.empty());
  const auto& ihdr = chunks.at(0).data;
  EXPECT_EQ(ihdr.size(), 13u);
  EXPECT_EQ(be32(ihdr.data()), static_cast<uint32_t>(w));
  EXPECT_EQ(be32(ihdr.data() + 4), static_cast<uint32_t>(h));
  // After the two sizes come 8 bits per channel, colour type 2 (RGB), then compression, filter and
  // interlace methods 0.
  EXPECT_EQ(std::vector<uint8_t>(ihdr.begin() + 8, ihdr.end()), (std::vector<uint8_t>{8, 2, 0, 0, 0}));
  for (const auto& c : chunks) EXPECT_EQ(c.crc, zlib_crc(c)) << c.type;
  auto z = kit::zlib_parse_stored(chunks.at(1).data);
  EXPECT_EQ(z.cmf, 0x78);
  EXPECT_EQ(z.flg, 0x01);
  // ~ promotes len to int, so the complement is cut back to 16 bits before comparing.
  for (const auto& b : z.blocks) EXPECT_EQ(static_cast<uint16_t>(~b.len), b.nlen);
  uLong adler = adler32(1, z.data.empty() ? nullptr : z.data.data(), static_cast<uInt>(z.data.size()));
  EXPECT_EQ(z.adler, static_cast<uint32_t>(adler));
  return z;
}

TEST(PngWrite, DecodesToTheExactPixels) {
  kit::TempDir dir;
  // 30000 x 2: each row (90001 bytes) is longer than a block, so rows and
  // blocks cross each other's boundaries.
  const std::pair<int, int> sizes[] = {{1, 1}, {7, 3}, {320, 200}, {30000, 2}};
  for (auto [w, h] : sizes) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    auto rgb = pattern(w, h);
    auto path = dir.path() / "p.png";
    ASSERT_TRUE(png_write_rgb(path.c_str(), w, h, rgb.data()));
    auto img = kit::png_read(path.string());
    EXPECT_EQ(img.w, w);
    EXPECT_EQ(img.h, h);
    EXPECT_TRUE(img.rgb == rgb);
    auto z = check_file(dir, "p.png", w, h);
    EXPECT_TRUE(z.data == rows_with_filter(rgb, w, h));
  }
}

TEST(PngWrite, Picture320x200IsThreeStoredBlocks) {
  kit::TempDir dir;
  auto rgb = pattern(320, 200);
  auto path = dir.path() / "s.png";
  ASSERT_TRUE(png_write_rgb(path.c_str(), 320, 200, rgb.data()));
  // Each row takes 1 + 320 x 3 = 961 bytes, so 200 rows make 192200. Two full blocks of 65535
  // leave 61130 for the last.
  auto z = check_file(dir, "s.png", 320, 200);
  ASSERT_EQ(z.blocks.size(), 3u);
  EXPECT_EQ(z.blocks[0].len, 65535);
  EXPECT_EQ(z.blocks[1].len, 65535);
  EXPECT_EQ(z.blocks[2].len, 61130);
  EXPECT_FALSE(z.blocks[0].final);
  EXPECT_FALSE(z.blocks[1].final);
  EXPECT_TRUE(z.blocks[2].final);
  EXPECT_EQ(z.data.size(), 200u * 961u);
}

TEST(PngWrite, ImageWithoutPixelsIsOneEmptyFinalBlock) {
  kit::TempDir dir;
  // A size of 0 x 5 still has five rows, yet no filter bytes may be written for them: the stream
  // has to stay empty, with the Adler start value 1.
  const std::pair<int, int> sizes[] = {{0, 0}, {5, 0}, {0, 5}};
  for (auto [w, h] : sizes) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    auto path = dir.path() / "e.png";
    ASSERT_TRUE(png_write_rgb(path.c_str(), w, h, nullptr));
    auto z = check_file(dir, "e.png", w, h);
    ASSERT_EQ(z.blocks.size(), 1u);
    EXPECT_TRUE(z.blocks[0].final);
    EXPECT_EQ(z.blocks[0].len, 0);
    EXPECT_EQ(z.adler, 1u);
  }
}

TEST(PngWrite, FailuresReturnFalseAndLeaveNoFile) {
  kit::TempDir dir;
  uint8_t px[12] = {};
  auto missing = dir.path() / "no-such-folder" / "a.png";
  EXPECT_FALSE(png_write_rgb(missing.c_str(), 2, 2, px));
  EXPECT_FALSE(png_write_rgb(dir.path().c_str(), 2, 2, px));  // a folder
  auto p = dir.path() / "b.png";
  EXPECT_FALSE(png_write_rgb(p.c_str(), -1, 2, px));
  EXPECT_FALSE(png_write_rgb(p.c_str(), 2, -1, px));
  EXPECT_FALSE(png_write_rgb(p.c_str(), 2, 2, nullptr));
  // The rows would need over 12 GB while px holds 12 bytes, so the size must be refused before any
  // pixel is read.
  EXPECT_FALSE(png_write_rgb(p.c_str(), 65536, 65536, px));  // larger than one chunk
  // One check serves all the refused calls on p, as none of them may create it.
  EXPECT_FALSE(std::filesystem::exists(p));
  // A device on which every write fails: the close reports it; the device
  // itself is not removed.
  if (std::filesystem::exists("/dev/full")) {
    EXPECT_FALSE(png_write_rgb("/dev/full", 2, 2, px));
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));
  }
}

}  // namespace

}  // namespace test_gfx_png_write
