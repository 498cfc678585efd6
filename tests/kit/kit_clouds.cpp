/*
 * Plants a cloud setup in the program's memory and works out separately which cloud a cell gets
 * from it. cell_cloud takes its values from the CloudSetup alone and reads no planted memory, so
 * its result can be held against the program's. The cell's coordinates and the salt are hashed to
 * an index into the 256-word table, whose words then give the kind and the offsets.
 */
#include "kit/kit_clouds.h"

#include <gtest/gtest.h>

#include "core/mem.h"

namespace kit {

namespace {

// The image's places (fixed in the flight program's data segment).
constexpr uint16_t WEATHER = 0x477A, REALISM = 0x42C9, WEIGHTS1 = 0x0128, WEIGHTS2 = 0x0120, SALT = 0x3D58,
                   BOXES = 0x3D94, SHAPE_BASE = 0x474D;
constexpr uint32_t TABLE_LIN = 0x3C0D0;

void put_words(uint16_t at, const std::array<int16_t, 4>& w) {
  for (size_t i = 0; i < w.size(); ++i) ds_wr16(static_cast<uint16_t>(at + 2 * i), static_cast<uint16_t>(w[i]));
}

// Folds the four bytes into one: 12345678h gives 08h.
uint8_t bytes_xor(uint32_t v) { return static_cast<uint8_t>(v ^ v >> 8 ^ v >> 16 ^ v >> 24); }

}  // namespace

void plant_clouds(const CloudSetup& s) {
  ds_wr8(WEATHER, static_cast<uint8_t>(s.weather));
  ds_wr8(REALISM, s.realism);
  put_words(WEIGHTS1, s.weights1);
  put_words(WEIGHTS2, s.weights2);
  for (size_t i = 0; i < s.salt.size(); ++i) ds_wr8(static_cast<uint16_t>(SALT + i), s.salt[i]);
  for (int i = 0; i < 256; ++i) lin_wr16(TABLE_LIN + 2u * static_cast<uint32_t>(i), s.table(i));
  for (size_t k = 0; k < s.boxes.size(); ++k) ds_wr16(static_cast<uint16_t>(BOXES + 2 * k), s.boxes[k]);
  ds_wr16(SHAPE_BASE, static_cast<uint16_t>(s.shape_base));
}

CellCloud cell_cloud(const CloudSetup& s, int32_t x, int32_t y) {
  const std::array<int16_t, 4>& w = s.weather == 1 ? s.weights1 : s.weights2;
  int sum = 0;
  for (int16_t v : w) sum += v;
  std::array<int, 32> kinds{};
  int slot = 0;
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(w[k] * 32 % sum, 0) << "weights that do not scale exactly";
    // Each kind fills its share of 32 slots: weights 2, 1, 1, 0 give 16, 8, 8 and 0. The weights
    // must not add up to zero, as the sum is a divisor.
    for (int n = w[k] * 32 / sum; n > 0; --n) kinds.at(slot++) = k;
  }
  uint8_t h = bytes_xor(static_cast<uint32_t>(x)) ^ bytes_xor(static_cast<uint32_t>(y));
  for (uint8_t b : s.salt) h ^= b;
  auto word = [&s](int i) { return s.table(i & 0xFF); };
  CellCloud c;
  c.cursor = static_cast<uint16_t>(h + 13);
  c.kind = kinds[word(h + 13) & 31];
  if (c.kind == 0) return c;
  // Two draws of a pair each: the words 13 and 26 on from the index.
  auto draw = [&c, &word] {
    const uint32_t hi = word(c.cursor + 13), lo = word(c.cursor + 26);
    // The cursor moves 26 words per draw and is masked only on lookup. From h = 0 it starts at 13;
    // dx takes words 26 and 39, then dy 52 and 65, so the order of the draws matters.
    c.cursor = static_cast<uint16_t>(c.cursor + 26);
    return hi << 16 | lo;
  };
  const int32_t dx = static_cast<int32_t>(draw() & 0x1FFFF);
  const int32_t dy = static_cast<int32_t>(draw() & 0x1FFFF);
  // The 17-bit draw, 0 to 131071, becomes an offset of -65535 to 65536 around the cell's position.
  c.x = x - 0xFFFF + dx;
  c.y = y - 0xFFFF + dy;
  return c;
}

}  // namespace kit
