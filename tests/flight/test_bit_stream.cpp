// The tape's bit stream: bits through a far buffer, an EMS cache and a file
// appended to and read in chunks.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/mem.h"
#include "flight/bit_stream.h"
#include "kit/kit_ems.h"
#include "kit/kit_huff.h"
#include "kit/kit_tape_bits.h"

namespace test_flight_bit_stream {

namespace {

struct Fields {
  std::vector<std::pair<uint64_t, int>> list;  // value, width
  kit::TapeBitWriter expect;
};

Fields random_fields(unsigned seed, int count) {
  std::mt19937_64 rng(seed);
  Fields f;
  for (int i = 0; i < count; ++i) {
    const int n = 1 + static_cast<int>(rng() % 40);
    const uint64_t v = rng() & ((uint64_t{1} << n) - 1);
    f.list.emplace_back(v, n);
    f.expect.put(static_cast<uint32_t>(v), std::min(n, 32));
    if (n > 32) f.expect.put(static_cast<uint32_t>(v >> 32), n - 32);
  }
  return f;
}

struct Bits {
  kit::TapeBitsGame g;
  uint16_t scratch;
  explicit Bits(const kit::TapeBitsSpec& s = {}) : g(s), scratch(g.f().plant(std::vector<uint8_t>(8, 0))) {}
  uint16_t name(const std::string& s) { return g.f().str(s); }
  void put(uint16_t h, uint64_t v, int n) {
    ds_wr32(scratch, static_cast<uint32_t>(v));
    ds_wr32(static_cast<uint16_t>(scratch + 4), static_cast<uint32_t>(v >> 32));
    ASSERT_EQ(bs_write_bits(scratch, n, h), 1);
  }
  // The next n bits over a destination of all ones; the count read.
  int32_t get(uint16_t h, int n, uint64_t* v) {
    ds_wr32(scratch, 0xFFFFFFFF);
    ds_wr32(static_cast<uint16_t>(scratch + 4), 0xFFFFFFFF);
    const int32_t got = bs_read_bits(scratch, n, h);
    *v = ds_rd32(scratch) | uint64_t{ds_rd32(static_cast<uint16_t>(scratch + 4))} << 32;
    return got;
  }
  std::string read_all(uint16_t h) {
    std::string s;
    uint64_t v = 0;
    while (get(h, 8, &v) == 8) s += static_cast<char>(v & 0xFF);
    return s;
  }
};

}  // namespace

// Random field widths cross buffer, cache and fill boundaries both ways;
// the file holds the bits in stream order, padded at the end.
TEST(BitStream, RandomFieldsRoundTripThroughCacheAndFills) {
  struct Case {
    uint16_t cache, wbuf, rbuf;
  };
  for (const Case c : {Case{64, 16, 24}, Case{64, 64, 64}, Case{50, 7, 13}, Case{256, 1, 255}}) {
    SCOPED_TRACE(testing::Message() << c.cache << "/" << c.wbuf << "/" << c.rbuf);
    Bits b({c.cache, c.cache});
    const Fields f = random_fields(c.cache + c.wbuf, 700);
    const uint16_t pages = kit::ems_free_pages();
    const uint16_t w = bs_open(b.name("R.TAP"), BS_WRITING, b.g.far_buffer(c.wbuf), c.wbuf);
    ASSERT_EQ(w, KV_BS_SLOT0);
    for (const auto& [v, n] : f.list) b.put(w, v, n);
    EXPECT_EQ(bs_close(w), 1);
    // The last byte's bits past the data are padding: whatever the buffer held.
    const std::string file = b.g.file("R.TAP"), want = f.expect.bytes();
    ASSERT_EQ(file.size(), want.size());
    EXPECT_TRUE(file.compare(0, file.size() - 1, want, 0, want.size() - 1) == 0);
    const auto used = static_cast<uint8_t>((1u << (f.expect.bits() % 8 == 0 ? 8 : f.expect.bits() % 8)) - 1);
    EXPECT_EQ(static_cast<uint8_t>(file.back()) & used, static_cast<uint8_t>(want.back()) & used);

    const uint16_t r = bs_open(b.name("R.TAP"), BS_READING, b.g.far_buffer(c.rbuf), c.rbuf);
    ASSERT_EQ(r, KV_BS_SLOT0);
    for (const auto& [v, n] : f.list) {
      uint64_t got = 0;
      ASSERT_EQ(b.get(r, n, &got), n);
      const uint64_t mask = (uint64_t{1} << n) - 1;
      ASSERT_EQ(got & mask, v);
      ASSERT_EQ(got & ~mask, ~mask);  // the destination's other bits kept
    }
    uint64_t pad = 0;
    EXPECT_EQ(b.get(r, 40, &pad), static_cast<int32_t>(f.expect.bytes().size() * 8 - f.expect.bits()));
    EXPECT_EQ(bs_close(r), 1);
    EXPECT_EQ(ds_rd16(KV_BS_SLOT0 + BS_FLAGS), 0);
    EXPECT_EQ(kit::ems_free_pages(), pages);  // both caches given back
  }
}

TEST(BitStream, ThreeBitsMakeOneByteAndTheEndKeepsTheDestination) {
  Bits b;
  const uint16_t w = bs_open(b.name("S.TAP"), BS_WRITING, b.g.far_buffer(8), 8);
  b.put(w, 0xFD, 3);  // bits 101, the source's higher bits are not taken
  bs_close(w);
  const std::string one = b.g.file("S.TAP");
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0] & 7, 5);

  b.g.write("P.TAP", "\xC3\xA5");
  const uint16_t r = bs_open(b.name("P.TAP"), BS_READING, b.g.far_buffer(8), 8);
  uint64_t v = 0;
  EXPECT_EQ(b.get(r, 12, &v), 12);
  EXPECT_EQ(v & 0xFFF, 0x5C3u);
  EXPECT_EQ(b.get(r, 10, &v), 4);
  EXPECT_EQ(v, 0xFFFFFFFFFFFFFFFAull);  // 4 bits read (1010), the rest as it was
  EXPECT_EQ(b.get(r, 1, &v), 0);
  bs_close(r);
}

// Rewinding while the cache still holds the file's start (no fill since)
// and after reading past the first chunk: every byte once either way.
TEST(BitStream, RewindGivesEveryByteOnce) {
  std::string bytes;
  for (int i = 0; i < 150; ++i) bytes += static_cast<char>(i * 7 + 3);
  for (const int first : {10, 100}) {
    SCOPED_TRACE(first);
    Bits b;
    b.g.write("L.TAP", bytes);
    const uint16_t r = bs_open(b.name("L.TAP"), BS_READING, b.g.far_buffer(16), 16);
    uint64_t v = 0;
    for (int i = 0; i < first; ++i) ASSERT_EQ(b.get(r, 8, &v), 8);
    EXPECT_EQ(ds_rd16(r + BS_FILLS) != 0, first > 64);
    bs_rewind(r);
    EXPECT_EQ(b.read_all(r), bytes);
    bs_rewind(r);
    EXPECT_EQ(b.read_all(r), bytes);
    bs_close(r);
  }
}

TEST(BitStream, OpenTakesFreeSlotsOnly) {
  Bits b;
  b.g.write("A.TAP", "abc");
  const far_ptr buf = b.g.far_buffer(8);
  EXPECT_EQ(bs_open(b.name("A.TAP"), BS_READING | BS_WRITING, buf, 8), 0);
  EXPECT_EQ(bs_open(b.name("NONE.TAP"), BS_READING, buf, 8), 0);
  const uint16_t one = bs_open(b.name("A.TAP"), BS_READING, buf, 8);
  const uint16_t two = bs_open(b.name("B.TAP"), BS_WRITING, b.g.far_buffer(8), 8);
  EXPECT_EQ(one, KV_BS_SLOT0);
  EXPECT_EQ(two, KV_BS_SLOT1);
  EXPECT_EQ(bs_open(b.name("A.TAP"), BS_READING, buf, 8), 0);
  EXPECT_EQ(bs_abort(one), 1);
  EXPECT_EQ(bs_open(b.name("A.TAP"), BS_READING, buf, 8), KV_BS_SLOT0);
  // A name longer than the slot's 25 bytes is refused, the slot untouched.
  EXPECT_EQ(bs_open(b.name(std::string(25, 'N')), BS_WRITING, buf, 8), 0);
}

// A write stream that is aborted keeps only what was appended.
TEST(BitStream, AbortWritesNothingMore) {
  Bits b;
  const uint16_t w = bs_open(b.name("AB.TAP"), BS_WRITING, b.g.far_buffer(8), 8);
  for (int i = 0; i < 80; ++i) b.put(w, static_cast<uint64_t>(i), 8);  // one full cache of 64 appended
  bs_abort(w);
  std::string expect;
  for (int i = 0; i < 64; ++i) expect += static_cast<char>(i);
  EXPECT_EQ(b.g.file("AB.TAP"), expect);
}

TEST(BitStream, StopsOnSizesEmsAndFiles) {
  struct SizeCase {
    uint16_t cache, fill, buffer;
    const char* fatal;
  };
  for (const SizeCase c : {SizeCase{64, 32, 16, "bs_open: the tape cache (64 bytes) and one file fill (32 bytes) must be"},
                           SizeCase{0, 0, 16, "bs_open: the tape cache (0 bytes)"},
                           SizeCase{64, 64, 65, "bs_open: a bit buffer of 65 bytes does not fit the tape cache of 64"}}) {
    Bits b({c.cache, c.fill});
    const kit::Stop s = b.g.f().run([&] { bs_open(b.name("Z.TAP"), BS_WRITING, b.g.far_buffer(c.buffer), c.buffer); });
    EXPECT_EQ(s.fatal.rfind(c.fatal, 0), 0u) << s.fatal;
  }
  {
    Bits b;
    kit::ems_alloc_pages(kit::ems_free_pages());
    const kit::Stop s = b.g.f().run([&] { bs_open(b.name("Z.TAP"), BS_WRITING, b.g.far_buffer(8), 8); });
    EXPECT_NE(s.console.find(":140 "), std::string::npos) << s.console;
  }
  {
    Bits b;
    const kit::Stop s = b.g.f().run([&] { bs_open(b.name("NO\\Z.TAP"), BS_WRITING, b.g.far_buffer(8), 8); });
    EXPECT_TRUE(s.exit_code.has_value());
    EXPECT_EQ(s.fatal, "");
  }
  {
    // The file turns into a folder before a chunk is appended.
    Bits b;
    const uint16_t w = bs_open(b.name("D.TAP"), BS_WRITING, b.g.far_buffer(8), 8);
    std::filesystem::remove(b.g.f().dir().path() / "D.TAP");
    std::filesystem::create_directory(b.g.f().dir().path() / "D.TAP");
    const kit::Stop s = b.g.f().run([&] { bs_close(w); });
    EXPECT_NE(s.console.find(":411 "), std::string::npos) << s.console;
  }
  {
    // The file goes away before the second fill.
    Bits b;
    b.g.write("G.TAP", std::string(100, 'g'));
    const uint16_t r = bs_open(b.name("G.TAP"), BS_READING, b.g.far_buffer(8), 8);
    std::filesystem::remove(b.g.f().dir().path() / "G.TAP");
    const kit::Stop s = b.g.f().run([&] { b.read_all(r); });
    EXPECT_NE(s.console.find(":60 "), std::string::npos) << s.console;
  }
}

}  // namespace test_flight_bit_stream
