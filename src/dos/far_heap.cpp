// The far heap, huge-pointer arithmetic and guarded far block operations.
#include "dos/far_heap.h"

#include <cstring>

#include "core/host/host.h"

namespace {

far_ptr norm_lin(uint32_t lin) { return make_far(static_cast<uint16_t>(lin >> 4), static_cast<uint16_t>(lin & 0x0F)); }

uint32_t count_of(uint16_t lo, uint16_t hi) { return uint32_t{hi} << 16 | lo; }

}  // namespace

void huge_check_range(uint32_t x, uint32_t n) {
  if (n == 0) return;
  // The sum is taken in 64 bits: in 32 bits, x = FFFFFFF0h with n = 20h would wrap to 10h and
  // pass.
  if (uint64_t{x} + n > MEM_SIZE) host_fatal("huge access beyond memory (%05X + %X)", x, n);
  // VGA_WINDOW_HI itself belongs to the window, while x + n is the first byte past the range, so a
  // range ending just below VGA_WINDOW_LO passes.
  if (x <= VGA_WINDOW_HI && uint64_t{x} + n > VGA_WINDOW_LO) host_fatal("huge access to video memory at %05X", x);
}

far_ptr dos_alloc(uint32_t count, uint16_t, uint16_t flags) {
  // The query's result is a plain byte count carried in a far_ptr, not an address.
  if (count == DOS_ALLOC_QUERY) return uint32_t{dos_mem_largest()} * 16;
  // A request of more than FFFFh paragraphs is refused, not wrapped.
  const uint64_t paragraphs = (uint64_t{count} + 15) / 16;
  if (paragraphs > 0xFFFF) return 0;
  uint16_t seg = 0;
  if (!dos_mem_alloc(static_cast<uint16_t>(paragraphs), &seg)) return 0;
  if ((flags & DOS_ALLOC_ZERO) && count != 0) {
    huge_check_range(seg_lin(seg, 0), count);
    std::memset(mem_range(seg_lin(seg, 0), count), 0, count);
  }
  return make_far(seg, 0);
}

int16_t dos_free(far_ptr p) { return static_cast<int16_t>(dos_mem_free(far_seg(p))); }

// The whole paragraphs of the offset move into the segment: 1234:0056 becomes 1239:0006.
far_ptr huge_norm(far_ptr p) {
  return make_far(static_cast<uint16_t>(far_seg(p) + (far_off(p) >> 4)), static_cast<uint16_t>(far_off(p) & 0x0F));
}

far_ptr huge_norm_far_fp(far_ptr p) { return huge_norm(p); }

far_ptr huge_norm_far(uint16_t off, uint16_t seg) { return huge_norm(make_far(seg, off)); }

// Below 64 KiB segment 0 reaches the address. Above, the segment drops by 0FFFh paragraphs and the
// offset makes up FFF0h: linear 12345h becomes 0235:FFF5.
far_ptr huge_norm_top(far_ptr p) {
  const uint32_t lin = far_lin(p);
  if (lin < 0x10000) return make_far(0, static_cast<uint16_t>(lin));
  return make_far(static_cast<uint16_t>((lin >> 4) - 0x0FFF), static_cast<uint16_t>(0xFFF0 + (lin & 0x0F)));
}

// Counts of 1 MiB and more move the segment by a multiple of 10000h
// paragraphs, which wraps away in the 16-bit segment: such a count
// addresses nothing in the machine anyway.
far_ptr huge_add(far_ptr p, uint32_t count) {
  // The offset is not normalized, only carried: 1000:FFF0 plus 20h sums to 10010h, which gives
  // 2000:0010.
  const uint32_t sum = uint32_t{far_off(p)} + (count & 0xFFFF);
  uint32_t seg = far_seg(p) + (count >> 16) * 0x1000;
  if (sum > 0xFFFF) seg += 0x1000;
  return make_far(static_cast<uint16_t>(seg), static_cast<uint16_t>(sum));
}

// Going through the linear address lets the borrow cross segments: 2000:0000 less 1 is 1FFF:000F.
far_ptr huge_sub(far_ptr p, uint32_t count) { return norm_lin(far_lin(p) - count); }

int16_t huge_cmp(far_ptr a, far_ptr b) {
  // Different pairs for one byte compare equal, such as 1000:0010 and 1001:0000.
  const uint32_t la = far_lin(a), lb = far_lin(b);
  return static_cast<int16_t>(la < lb ? -1 : la > lb ? 1 : 0);
}

far_ptr far_memmove_fp(far_ptr dst, far_ptr src, uint32_t count) {
  const uint32_t d = far_lin(dst), s = far_lin(src);
  if (d == s) return dst;
  huge_check_range(s, count);
  huge_check_range(d, count);
  if (count) std::memmove(mem_range(d, count), mem_range(s, count), count);
  return dst;
}

far_ptr far_memmove(uint16_t dst_off, uint16_t dst_seg, uint16_t src_off, uint16_t src_seg, uint16_t count_lo,
                    uint16_t count_hi) {
  return far_memmove_fp(make_far(dst_seg, dst_off), make_far(src_seg, src_off), count_of(count_lo, count_hi));
}

void huge_memcpy_fp(far_ptr dst, far_ptr src, uint32_t count) {
  const uint32_t n = count & 0xFFFF;
  if (n == 0) return;
  const uint32_t d = far_lin(dst), s = far_lin(src);
  huge_check_range(d, n);
  huge_check_range(s, n);
  // Without overlap the order of the units cannot show in the result, so one block copy does.
  if (d + n <= s || s + n <= d) {
    std::memcpy(mem_range(d, n), mem_range(s, n), n);
    return;
  }
  // Overlapping ranges see the forward copy's units exactly.
  uint32_t i = 0;
  // The unit size shows when the ranges overlap: with A B C D at offset 0, copying 3 bytes to
  // offset 1 writes A, then the word A C, leaving A A A C. A bytewise copy would leave A A A A,
  // and memmove A A B C.
  if (far_off(dst) & 1) {
    lin_wr8(d, lin_rd8(s));
    i = 1;
  }
  for (; i + 2 <= n; i += 2) lin_wr16(d + i, lin_rd16(s + i));
  if (i < n) lin_wr8(d + i, lin_rd8(s + i));
}

void huge_memcpy(uint16_t dst_off, uint16_t dst_seg, uint16_t src_off, uint16_t src_seg, uint16_t count) {
  huge_memcpy_fp(make_far(dst_seg, dst_off), make_far(src_seg, src_off), count);
}

far_ptr huge_memset_fp(far_ptr p, uint8_t fill, uint32_t count) {
  const uint32_t x = far_lin(p);
  huge_check_range(x, count);
  if (count) std::memset(mem_range(x, count), fill, count);
  return p;
}

void huge_memset(uint16_t off, uint16_t seg, uint8_t fill, uint16_t count_lo, uint16_t count_hi) {
  huge_memset_fp(make_far(seg, off), fill, count_of(count_lo, count_hi));
}
