// The DOS programs' own call sites of their C library: thin forwards to the
// run-time functions, and the few that add something of their own.
#include "dos/lib_calls.h"

#include <algorithm>

#include "core/layout.h"
#include "dos/dos_file.h"
#include "dos/near_heap.h"
#include "dos/rtl_file.h"
#include "dos/rtl_stdio.h"
#include "dos/rtl_string.h"

// Gives each program its own named entry points to one set of run-time functions, so a change in
// an rtl_ function reaches all of its forwards. Paths, buffers and streams are near offsets. The
// functions after the forwards do more: the allocators pass their block through keep_below_stack,
// the huge reads share hread, and floppy_motor_off works on BIOS data directly.
int16_t lib_open_intro_kv_0000_02c8(uint16_t path, uint16_t flags) { return rtl_open(path, flags, 0); }
int16_t kv_lib_open_0000_16f9(uint16_t path, uint16_t flags) { return rtl_open(path, flags, 0); }
int16_t lm_lib_open_0000_0352(uint16_t path, uint16_t flags) { return rtl_open(path, flags, 0); }
int16_t lib_open_intro_kv_0000_02db(uint16_t path, uint16_t flags, uint16_t permission) {
  return rtl_open(path, flags, permission);
}
int16_t kv_lib_open_0000_170c(uint16_t path, uint16_t flags, uint16_t permission) {
  return rtl_open(path, flags, permission);
}
int16_t lm_lib_open_0000_0366(uint16_t path, uint16_t flags, uint16_t permission) {
  return rtl_open(path, flags, permission);
}

int16_t lib_close(uint16_t handle) { return rtl_close(handle); }
int16_t kv_lib_close(uint16_t handle) { return rtl_close(handle); }
int16_t lm_lib_close(uint16_t handle) { return rtl_close(handle); }

// A plain read into buf; nothing is deleted, whatever the name suggests.
uint16_t intro_lib_remove(uint16_t handle, uint16_t buf, uint16_t count) { return rtl_read(handle, buf, count); }
uint16_t lm_lib_remove(uint16_t handle, uint16_t buf, uint16_t count) { return rtl_read(handle, buf, count); }
uint16_t kv_lib_remove_0000_032f(uint16_t handle, uint16_t buf, uint16_t count) {
  return rtl_read(handle, buf, count);
}
uint16_t kv_lib_remove_0000_1731(uint16_t handle, uint16_t buf, uint16_t count) {
  return rtl_read(handle, buf, count);
}

int32_t lm_lib_lseek(uint16_t handle, int32_t offset, uint16_t whence) { return rtl_lseek(handle, offset, whence); }
int32_t kv_lib_lseek(uint16_t handle, int32_t offset, uint16_t whence) { return rtl_lseek(handle, offset, whence); }

// From here to the fgetc pair the functions take the stream that fopen returned, not the handle
// used by the open, read and lseek forwards above.
uint16_t intro_lib_fopen(uint16_t name, uint16_t mode) { return rtl_fopen(name, mode); }
uint16_t kv_lib_fopen(uint16_t name, uint16_t mode) { return rtl_fopen(name, mode); }
int16_t lib_fseek(uint16_t fp, int32_t offset, int16_t whence) { return rtl_fseek(fp, offset, whence); }
int32_t intro_lib_ftell(uint16_t fp) { return rtl_ftell(fp); }
int32_t kv_lib_ftell(uint16_t fp) { return rtl_ftell(fp); }
uint16_t intro_lib_fread(uint16_t buf, uint16_t size, uint16_t count, uint16_t fp) {
  return rtl_fread(buf, size, count, fp);
}
uint16_t kv_lib_fread(uint16_t buf, uint16_t size, uint16_t count, uint16_t fp) {
  return rtl_fread(buf, size, count, fp);
}
uint16_t intro_lib_fwrite(uint16_t buf, uint16_t size, uint16_t count, uint16_t fp) {
  return rtl_fwrite(buf, size, count, fp);
}
uint16_t kv_lib_fwrite(uint16_t buf, uint16_t size, uint16_t count, uint16_t fp) {
  return rtl_fwrite(buf, size, count, fp);
}
int16_t intro_lib_fputc(int16_t c, uint16_t fp) { return rtl_fputc(c, fp); }
int16_t kv_lib_fputc(int16_t c, uint16_t fp) { return rtl_fputc(c, fp); }
void intro_lib_rewind(uint16_t fp) { rtl_rewind(fp); }
void kv_lib_rewind(uint16_t fp) { rtl_rewind(fp); }
int16_t intro_lib_fclose(uint16_t fp) { return rtl_fclose(fp); }
int16_t kv_lib_fclose(uint16_t fp) { return rtl_fclose(fp); }
int16_t intro_lib_fgetc(uint16_t fp) { return rtl_fgetc(fp); }
int16_t kv_lib_fgetc(uint16_t fp) { return rtl_fgetc(fp); }

// These forwards leave out the stack-room check that lib_realloc and safe_malloc make.
uint16_t intro_lib_malloc(uint16_t n) { return rtl_malloc(n); }
uint16_t kv_lib_malloc(uint16_t n) { return rtl_malloc(n); }
void intro_lib_free(uint16_t p) { rtl_free(p); }
void kv_lib_free(uint16_t p) { rtl_free(p); }
void lib_free(uint16_t p) { rtl_free(p); }
uint16_t intro_lib_calloc(uint16_t count, uint16_t size) { return rtl_calloc(count, size); }
uint16_t kv_lib_calloc(uint16_t count, uint16_t size) { return rtl_calloc(count, size); }

// No length is passed to the copying calls, so dst must have room for the whole result and its
// closing zero.
uint16_t intro_lib_strcat(uint16_t dst, uint16_t src) { return rtl_strcat(dst, src); }
uint16_t lm_lib_strcat(uint16_t dst, uint16_t src) { return rtl_strcat(dst, src); }
uint16_t kv_lib_strcat_0000_03bc(uint16_t dst, uint16_t src) { return rtl_strcat(dst, src); }
uint16_t kv_lib_strcat_0000_1803(uint16_t dst, uint16_t src) { return rtl_strcat(dst, src); }
uint16_t intro_lib_strcpy(uint16_t dst, uint16_t src) { return rtl_strcpy(dst, src); }
uint16_t lm_lib_strcpy(uint16_t dst, uint16_t src) { return rtl_strcpy(dst, src); }
uint16_t kv_lib_strcpy_0000_03f2(uint16_t dst, uint16_t src) { return rtl_strcpy(dst, src); }
uint16_t kv_lib_strcpy_0000_1816(uint16_t dst, uint16_t src) { return rtl_strcpy(dst, src); }
uint16_t intro_lib_strchr(uint16_t s, int16_t c) { return rtl_strchr(s, c); }
uint16_t lm_lib_strchr(uint16_t s, int16_t c) { return rtl_strchr(s, c); }
uint16_t kv_lib_strchr_0000_0420(uint16_t s, int16_t c) { return rtl_strchr(s, c); }
uint16_t kv_lib_strchr_0000_1829(uint16_t s, int16_t c) { return rtl_strchr(s, c); }

namespace {

// A block whose end, with the program's stack above it, would carry past
// the end of the data segment is given back: 0.
uint16_t keep_below_stack(uint16_t p, uint16_t bytes) {
  // A failed allocation passes straight through, so callers see 0 for both kinds of refusal.
  if (p == 0) return 0;
  // Summed in 32 bits so that the carry shows: a block at F000h of 800h bytes with a stack of
  // 1000h ends at 10800h and is refused; with a stack of 700h it ends at FF00h and is kept.
  const uint32_t end = uint32_t{p} + bytes + ds_rd16(layout_var(G_Ustklen));
  if (end > 0xFFFF) {
    rtl_free(p);
    return 0;
  }
  return p;
}

// Normalised for a DOS read: offset below 16 where the segment can hold the
// rest (above FFFF0h the segment stays FFFFh).
far_ptr hread_norm(uint32_t lin) {
  // From 100000h up the shifted segment no longer fits 16 bits, so the offset carries the rest:
  // 100000h becomes FFFF:0010. Below that, 12345h becomes 1234:0005.
  if (lin >> 4 > 0xFFFF) return make_far(0xFFFF, static_cast<uint16_t>(lin - 0xFFFF0));
  return make_far(static_cast<uint16_t>(lin >> 4), static_cast<uint16_t>(lin & 0x0F));
}

uint32_t hread(far_ptr buf, uint32_t count, uint16_t handle) {
  uint32_t lin = far_lin(buf);
  // A count of 10000h goes in pieces of 7FFFh, 7FFFh and 2. A count of 0 reads nothing and returns
  // 0, which is also the failure value.
  for (uint32_t left = count; left > 0;) {
    // With a normalised offset below 16, a piece ends by 800Eh at the latest and so stays inside
    // its segment.
    const auto piece = static_cast<uint16_t>(std::min<uint32_t>(left, HREAD_PIECE));
    uint16_t result = 0;
    // Pieces stored before a failure remain in the buffer, so a result of 0 does not mean it is
    // untouched.
    if (!dos_read(handle, hread_norm(lin), piece, &result)) return 0;
    lin += piece;
    left -= piece;
  }
  return count;
}

}  // namespace

uint16_t lib_realloc(uint16_t n) { return keep_below_stack(rtl_malloc(n), n); }

uint16_t safe_malloc(uint16_t n) {
  // Any nonzero offset plus FFFFh passes the limit, so such a block would be given back anyway;
  // this spares the attempt.
  if (n == 0xFFFF) return 0;
  return keep_below_stack(rtl_malloc(n), n);
}

uint16_t lm_lib_calloc(uint16_t count, uint16_t size) {
  return keep_below_stack(rtl_calloc(count, size), static_cast<uint16_t>(uint32_t{count} * size));
}

uint32_t lib_hread(far_ptr buf, uint32_t count, uint16_t handle) { return hread(buf, count, handle); }
uint32_t hread_far(far_ptr buf, uint32_t count, uint16_t handle) { return hread(buf, count, handle); }

uint16_t floppy_motor_off() {
  // Bits 0 and 1 are the motors of the first two diskette drives; the other bits are ignored.
  if ((lin_rd8(MM_FLOPPY_MOTOR) & 0x03) == 0) return 0xEFFF;
  // The BIOS timer interrupt counts this byte down and stops the motor at zero, so 1 makes the
  // next tick do it.
  lin_wr8(MM_FLOPPY_TIMEOUT, 1);
  return 0;
}
