// Single little-endian values and strings read and written a byte at a time
// through the file layer, and the string copies between the shell's far
// tables and its near buffers (the string ring among them).
#include "campaign/value_io.h"

#include <cstdint>

#include "core/mem.h"
#include "dos/rtl_stdio.h"
#include "dos/rtl_string.h"
#include "dos/volume.h"

namespace {

// Longest string rd_cstring stores: the buffer holds it with its NUL.
constexpr uint16_t CSTRING_MAX = 255;
// Longest string the ring holds with its NUL (5592h-5784h).
constexpr uint16_t RING_MAX = LM_STR_RING_END - LM_STR_RING - 1;
// A far scan never runs longer than one segment.
constexpr uint32_t SEGMENT_BYTES = 0x10000;

far_ptr vi_far_step(far_ptr p, uint16_t n) { return make_far(far_seg(p), static_cast<uint16_t>(far_off(p) + n)); }

// Copies the far string with its NUL to the near destination; returns the
// number of characters.
uint16_t vi_copy_far_to_near(uint16_t dst, far_ptr src) {
  for (uint32_t i = 0; i < SEGMENT_BYTES; ++i) {
    const uint8_t c = far_rd8(vi_far_step(src, static_cast<uint16_t>(i)));
    ds_wr8(static_cast<uint16_t>(dst + i), c);
    if (c == 0) return static_cast<uint16_t>(i);
  }
  return 0xFFFF;
}

}  // namespace

// The end of the file is not looked for: a byte read there is the low byte
// of the library's end value.
uint16_t rd_u16(uint16_t file) {
  const auto lo = static_cast<uint8_t>(my_fgetc(file));
  const auto hi = static_cast<uint8_t>(my_fgetc(file));
  return static_cast<uint16_t>(lo | hi << 8);
}

int32_t rd_s32(uint16_t file) {
  uint32_t v = 0;
  for (unsigned i = 0; i < 4; ++i) v |= uint32_t{static_cast<uint8_t>(my_fgetc(file))} << (8 * i);
  return static_cast<int32_t>(v);
}

// Reads up to and with the NUL. Characters beyond the buffer's 255 are read
// but not stored, so that the file stays at the string's end.
far_ptr rd_cstring(uint16_t file) {
  ds_wr16(LM_CSTRING_CURSOR, LM_CSTRING_BUFFER);
  uint16_t stored = 0;
  for (;;) {
    const int16_t c = my_fgetc(file);
    if (c == RTL_EOF) return 0;
    if (c == 0) break;
    if (stored < CSTRING_MAX) {
      ds_wr8(ds_rd16(LM_CSTRING_CURSOR), static_cast<uint8_t>(c));
      ds_wr16(LM_CSTRING_CURSOR, static_cast<uint16_t>(ds_rd16(LM_CSTRING_CURSOR) + 1));
      ++stored;
    }
  }
  ds_wr8(ds_rd16(LM_CSTRING_CURSOR), 0);
  ds_wr16(LM_CSTRING_CURSOR, static_cast<uint16_t>(ds_rd16(LM_CSTRING_CURSOR) + 1));
  if (stored == 0) return 0;
  return make_far(cur_dgroup, LM_CSTRING_BUFFER);
}

int16_t wr_u16(uint16_t value, uint16_t file) {
  for (unsigned i = 0; i < 2; ++i)
    if (my_fputc(static_cast<int16_t>((value >> (8 * i)) & 0xFF), file) == RTL_EOF) return 0;
  return 1;
}

int16_t wr_u32(uint32_t value, uint16_t file) {
  for (unsigned i = 0; i < 4; ++i)
    if (my_fputc(static_cast<int16_t>((value >> (8 * i)) & 0xFF), file) == RTL_EOF) return 0;
  return 1;
}

int16_t wr_cstring(uint16_t s, uint16_t file) {
  if (s != 0) {
    const uint16_t n = rtl_strlen(s);
    for (uint16_t i = 0; i < n; ++i)
      if (my_fputc(ds_rd8(static_cast<uint16_t>(s + i)), file) == RTL_EOF) return 0;
  }
  return my_fputc(0, file) == RTL_EOF ? 0 : 1;
}

// A string longer than the ring is cut to the ring's size; a cursor outside
// the ring starts the ring again, so a copy never lands outside it.
far_ptr strpool_copy(far_ptr s) {
  uint16_t n = 0;
  while (n < RING_MAX && far_rd8(vi_far_step(s, n)) != 0) ++n;
  uint16_t dst = ds_rd16(LM_STR_RING_CURSOR);
  if (dst < LM_STR_RING || uint32_t{dst} + n + 1 > LM_STR_RING_END) dst = LM_STR_RING;
  // Forward, byte by byte: a source inside the ring stays readable ahead of
  // the copy.
  for (uint16_t i = 0; i < n; ++i) ds_wr8(static_cast<uint16_t>(dst + i), far_rd8(vi_far_step(s, i)));
  ds_wr8(static_cast<uint16_t>(dst + n), 0);
  ds_wr16(LM_STR_RING_CURSOR, static_cast<uint16_t>(dst + n + 1));
  return make_far(cur_dgroup, dst);
}

far_ptr fstrcpy_near_src(far_ptr dst, uint16_t src) {
  for (uint32_t i = 0; i < SEGMENT_BYTES; ++i) {
    const uint8_t c = ds_rd8(static_cast<uint16_t>(src + i));
    far_wr8(vi_far_step(dst, static_cast<uint16_t>(i)), c);
    if (c == 0) break;
  }
  return dst;
}

far_ptr strcpy_far_src(uint16_t dst, far_ptr src) {
  vi_copy_far_to_near(dst, src);
  return make_far(cur_dgroup, dst);
}

far_ptr strcat_far_src(uint16_t dst, far_ptr src) {
  const auto at = static_cast<uint16_t>(dst + rtl_strlen(dst));
  vi_copy_far_to_near(at, src);
  return make_far(cur_dgroup, at);
}
