// The DOS programs' far heap (whole paragraphs from the DOS memory arena),
// their huge-pointer arithmetic, and their guarded block copies and fills
// over `mem`.
//
// Every block operation checks its linear range [x, x + n) (no 1 MiB wrap)
// before touching a byte: past the end of `mem` or into the VGA window the
// game stops.
#pragma once

#include <cstdint>

#include "core/mem.h"

// The count that asks dos_alloc for the largest free block instead.
inline constexpr uint32_t DOS_ALLOC_QUERY = 0xFFFFFFFF;
inline constexpr uint16_t DOS_ALLOC_ZERO = 1;  // flags bit 0: zero the block

// A block of count bytes rounded up to paragraphs, as seg:0000; 0 when the
// arena has no room or the paragraph count does not fit 16 bits. A count of
// DOS_ALLOC_QUERY returns the largest free block in bytes instead.
far_ptr dos_alloc(uint32_t count, uint16_t ignored, uint16_t flags);
// 1 when the arena accepted the block's segment, else 0.
int16_t dos_free(far_ptr p);

// Normalized: segment + offset / 16, offset below 16.
far_ptr huge_norm(far_ptr p);
far_ptr huge_norm_far_fp(far_ptr p);
far_ptr huge_norm_far(uint16_t off, uint16_t seg);
// The same address with the largest possible offset.
far_ptr huge_norm_top(far_ptr p);
// Offset (off + count) & FFFFh; the segment moves by 1000h per 64 KiB of
// count and once more when the offset addition carries.
far_ptr huge_add(far_ptr p, uint32_t count);
// The normalized pointer count bytes below p.
far_ptr huge_sub(far_ptr p, uint32_t count);
// -1, 0 or 1 by linear address.
int16_t huge_cmp(far_ptr a, far_ptr b);

// memmove between far ranges (source range checked first); nothing at all
// when both have the same linear address. Returns the destination.
far_ptr far_memmove_fp(far_ptr dst, far_ptr src, uint32_t count);
far_ptr far_memmove(uint16_t dst_off, uint16_t dst_seg, uint16_t src_off, uint16_t src_seg, uint16_t count_lo,
                    uint16_t count_hi);
// Forward copy in 16-bit units of the low 16 bits of count (destination
// range checked first): a leading byte when the destination offset is odd,
// words, a trailing byte.
void huge_memcpy_fp(far_ptr dst, far_ptr src, uint32_t count);
void huge_memcpy(uint16_t dst_off, uint16_t dst_seg, uint16_t src_off, uint16_t src_seg, uint16_t count);
far_ptr huge_memset_fp(far_ptr p, uint8_t fill, uint32_t count);
void huge_memset(uint16_t off, uint16_t seg, uint8_t fill, uint16_t count_lo, uint16_t count_hi);

// The range check of every block operation, for n bytes at linear x (none
// when n is 0): "huge access beyond memory (%05X + %X)" past the end of
// `mem`, else "huge access to video memory at %05X" when the range meets
// the VGA window.
void huge_check_range(uint32_t x, uint32_t n);
