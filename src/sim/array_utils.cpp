// The array utilities.
#include "sim/array_utils.h"

#include "core/mem.h"
#include "sim/fields.h"

using namespace fields;

namespace {


}  // namespace

// The terms are computed in int and stored as their low 16 bits: start 10, step -3, n 4 writes 10,
// 7, 4, 1.
void fill_seq(uint16_t out, int16_t start, int16_t step, int16_t n) {
  for (int16_t k = 0; k < n; ++k) ds_wr16(at(out, 2 * k), static_cast<uint16_t>(start + k * step));
}

void fill_int(uint16_t out, int16_t value, int16_t n) {
  for (int16_t k = 0; k < n; ++k) ds_wr16(at(out, 2 * k), static_cast<uint16_t>(value));
}

int16_t find_int(uint16_t arr, int16_t value, int16_t n) {
  for (int16_t k = 0; k < n; ++k)
    if (static_cast<int16_t>(ds_rd16(at(arr, 2 * k))) == value) return k;
  return -1;
}

int16_t bits_to_list(uint16_t out, uint16_t bits, int16_t nbits) {
  int16_t written = 0;
  if (nbits <= 0) return 0;
  // The count is rounded up to whole bytes, so nbits 10 scans 16 bits and can also list 10..15;
  // out needs room for 8 words per byte scanned.
  const int32_t bytes = (int32_t{nbits} + 7) / 8;
  for (int32_t i = 0; i < bytes; ++i) {
    const uint8_t b = ds_rd8(at(bits, i));
    for (int k = 0; k < 8; ++k)
      if (b & (1u << k)) {
        ds_wr16(at(out, 2 * int32_t{written}), static_cast<uint16_t>(8 * i + k));
        ++written;
      }
  }
  return written;
}

void bytes_or(uint16_t out, uint16_t a, uint16_t b, int16_t n) {
  // Both source bytes are read before the write at the same index, so out may be the same array as
  // a or b.
  for (int16_t k = 0; k < n; ++k) ds_wr8(at(out, k), static_cast<uint8_t>(ds_rd8(at(b, k)) | ds_rd8(at(a, k))));
}

void bytes_and(uint16_t out, uint16_t a, uint16_t b, int16_t n) {
  for (int16_t k = 0; k < n; ++k) ds_wr8(at(out, k), static_cast<uint8_t>(ds_rd8(at(b, k)) & ds_rd8(at(a, k))));
}

int16_t all_zero(uint16_t p, int16_t n) {
  for (int16_t k = 0; k < n; ++k)
    if (ds_rd8(at(p, k)) != 0) return 0;
  return 1;
}

void gather(uint16_t out, uint16_t table, uint16_t idx, int16_t n) {
  for (int16_t k = 0; k < n; ++k) {
    const auto i = static_cast<int16_t>(ds_rd16(at(idx, 2 * k)));
    // The index is signed, so a negative one reads words in front of the table.
    ds_wr16(at(out, 2 * k), ds_rd16(at(table, 2 * int32_t{i})));
  }
}
