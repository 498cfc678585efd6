// The counted input stream: one open file at a time whose every read is
// checked against the bytes it may still give (line 32) and against what the
// file delivered (line 34); far reads and writes pass through io_buffer in
// pieces of at most 128 bytes.
#include "campaign/counted_stream.h"

#include <algorithm>

#include "campaign/calendar.h"
#include "campaign/shell_util.h"
#include "dos/error_exits.h"
#include "dos/volume.h"

namespace {

inline constexpr uint16_t LINE_NO_HANDLE = 16;
inline constexpr uint16_t LINE_NO_FILE = 24;
inline constexpr uint16_t LINE_PAST_END = 32;
inline constexpr uint16_t LINE_SHORT_READ = 34;
inline constexpr uint16_t LINE_CLOSE_REST = 116;
inline constexpr uint16_t LINE_CLOSE_REST_FAR = 138;
// What emd_read_string keeps of one string, without its NUL.
inline constexpr uint16_t STRING_MAX_CHARS = 127;

// Checks that `want` bytes may still be read; a wider count (a size x n
// product beyond 16 bits) never fits the 16-bit remainder either.
void stream_want(uint32_t want) {
  if (want > ds_rd16(LM_EMD_REMAINING)) assert_fail0(LM_MOD_STREAM, LINE_PAST_END);
}

// One checked read of n bytes to a near destination.
void stream_take(uint16_t dst, uint16_t n) {
  stream_want(n);
  if (n == 0) return;
  if (my_fread(dst, 1, n, ds_rd16(LM_EMD_HANDLE)) != n) assert_fail0(LM_MOD_STREAM, LINE_SHORT_READ);
  ds_wr16(LM_EMD_REMAINING, static_cast<uint16_t>(ds_rd16(LM_EMD_REMAINING) - n));
}

void far_from_ds(far_ptr dst, uint16_t src, uint16_t n) {
  for (uint16_t i = 0; i < n; ++i) fp_wr8(far_seg(dst), static_cast<uint16_t>(far_off(dst) + i), ds_rd8(static_cast<uint16_t>(src + i)));
}

void ds_from_far(uint16_t dst, far_ptr src, uint16_t n) {
  for (uint16_t i = 0; i < n; ++i) ds_wr8(static_cast<uint16_t>(dst + i), fp_rd8(far_seg(src), static_cast<uint16_t>(far_off(src) + i)));
}

// The file ends here: nothing left to read and no byte after the position.
bool stream_at_end() {
  const uint16_t h = ds_rd16(LM_EMD_HANDLE);
  return ds_rd16(LM_EMD_REMAINING) == 0 && my_ftell(h) >= my_filelength(h);
}

}  // namespace

void emd_set_stream(uint16_t file) {
  if (file == 0) assert_fail0(LM_MOD_STREAM, LINE_NO_HANDLE);
  ds_wr16(LM_EMD_HANDLE, file);
  // A file longer than the 16-bit remainder can take is never wholly read:
  // its close reports the bytes left over instead of a wrapped count.
  const int32_t len = my_filelength(file);
  ds_wr16(LM_EMD_REMAINING, static_cast<uint16_t>(std::clamp<int32_t>(len, 0, 0xFFFF)));
}

uint32_t emd_open(uint16_t name) {
  const uint16_t h = my_fopen(name, LM_EMD_MODE);
  if (h == 0) assert_fail(LM_MOD_STREAM, LINE_NO_FILE, name);
  emd_set_stream(h);
  const int32_t len = my_filelength(h);
  return len < 0 ? 0 : static_cast<uint32_t>(len);
}

void emd_read(uint16_t dst, uint16_t size, uint16_t n) {
  const uint32_t want = uint32_t{size} * n;
  stream_want(want);
  stream_take(dst, static_cast<uint16_t>(want));
}

uint16_t emd_read_far(far_ptr dst, uint16_t size, uint16_t n) {
  const uint32_t want = uint32_t{size} * n;
  stream_want(want);
  uint16_t left = static_cast<uint16_t>(want);
  far_ptr at = dst;
  while (left > 0) {
    const uint16_t piece = std::min(left, LM_IO_BUFFER_BYTES);
    stream_take(LM_IO_BUFFER, piece);
    far_from_ds(at, LM_IO_BUFFER, piece);
    at = make_far(far_seg(at), static_cast<uint16_t>(far_off(at) + piece));
    left = static_cast<uint16_t>(left - piece);
  }
  return ds_rd16(LM_EMD_REMAINING);
}

uint8_t emd_read_u8() {
  StackMark mark;
  const uint16_t b = stk_alloc(2);
  stream_take(b, 1);
  return ds_rd8(b);
}

void emd_read_date(far_ptr dst) {
  StackMark mark;
  const uint16_t split = stk_alloc(4);
  stream_take(split, 3);
  far_wr16(dst, date_make(make_far(cur_dgroup, split)));
}

uint16_t emd_read_string() {
  // Every character up to the NUL is taken from the stream; only the first
  // 127 are kept, so that a longer string cannot run past io_buffer.
  uint16_t n = 0;
  for (;;) {
    const uint8_t c = emd_read_u8();
    if (c == 0) break;
    if (n < STRING_MAX_CHARS) ds_wr8(static_cast<uint16_t>(LM_IO_BUFFER + n++), c);
  }
  ds_wr8(static_cast<uint16_t>(LM_IO_BUFFER + n), 0);
  const uint16_t copy = xmalloc(static_cast<uint16_t>(n + 1));
  for (uint16_t i = 0; i <= n; ++i) ds_wr8(static_cast<uint16_t>(copy + i), ds_rd8(static_cast<uint16_t>(LM_IO_BUFFER + i)));
  return copy;
}

void emd_write(uint16_t src, uint16_t size, uint16_t n) { my_fwrite(src, size, n, ds_rd16(LM_EMD_HANDLE)); }

void emd_write_far(far_ptr src, uint16_t size, uint16_t n) {
  uint32_t left = uint32_t{size} * n;
  far_ptr at = src;
  while (left > 0) {
    const uint16_t piece = static_cast<uint16_t>(std::min<uint32_t>(left, LM_IO_BUFFER_BYTES));
    ds_from_far(LM_IO_BUFFER, at, piece);
    my_fwrite(LM_IO_BUFFER, 1, piece, ds_rd16(LM_EMD_HANDLE));
    at = make_far(far_seg(at), static_cast<uint16_t>(far_off(at) + piece));
    left -= piece;
  }
}

far_ptr emd_close(int16_t keep_rest) {
  far_ptr block = 0;
  const uint16_t rest = ds_rd16(LM_EMD_REMAINING);
  if (keep_rest != 0 && rest > 0) {
    const uint16_t p = xmalloc(rest);
    stream_take(p, rest);
    block = make_far(cur_dgroup, p);
  }
  if (!stream_at_end()) assert_fail0(LM_MOD_STREAM, LINE_CLOSE_REST);
  my_fclose(ds_rd16(LM_EMD_HANDLE));
  return block;
}

far_ptr emd_close_rest_far() {
  far_ptr block = 0;
  const uint16_t rest = ds_rd16(LM_EMD_REMAINING);
  if (rest > 0) {
    block = xfarmalloc(rest);
    emd_read_far(block, 1, rest);
  }
  if (!stream_at_end()) assert_fail0(LM_MOD_STREAM, LINE_CLOSE_REST_FAR);
  my_fclose(ds_rd16(LM_EMD_HANDLE));
  return block;
}
