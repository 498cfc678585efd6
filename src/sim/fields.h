// Field access of the DOS records the simulation works on: a record's
// offset plus a field's offset, wrapping at 64 KiB as the DOS programs'
// 16-bit offsets do, and the signed word and long reads and writes made
// there. Near records live in the data segment; far records keep their
// segment while the offset wraps.
//
// The helpers sit in namespace `fields`; a .cpp takes them in with
// `using namespace fields;` so that no header spreads these short names.
#pragma once

#include <cstdint>

#include "core/mem.h"

namespace fields {

// ---- near (data-segment) records --------------------------------------------
inline uint16_t at(uint16_t base, uint32_t off) { return static_cast<uint16_t>(base + off); }

// Signed word and long at a near offset.
inline int16_t rd(uint16_t addr) { return static_cast<int16_t>(ds_rd16(addr)); }
inline int32_t rd32(uint16_t addr) { return static_cast<int32_t>(ds_rd32(addr)); }
// Stores the low 16 bits of v.
inline void wr(uint16_t addr, int32_t v) { ds_wr16(addr, static_cast<uint16_t>(v)); }
inline void wr32(uint16_t addr, int32_t v) { ds_wr32(addr, static_cast<uint32_t>(v)); }

// The same at a record's field; rdu reads the word unsigned (pointers, flags).
inline int16_t rd(uint16_t base, uint32_t off) { return rd(at(base, off)); }
inline uint16_t rdu(uint16_t base, uint32_t off) { return ds_rd16(at(base, off)); }
inline int32_t rd32(uint16_t base, uint32_t off) { return rd32(at(base, off)); }
// Stores the low 16 bits of v.
inline void wr(uint16_t base, uint32_t off, int32_t v) { ds_wr16(at(base, off), static_cast<uint16_t>(v)); }
inline void wr32(uint16_t base, uint32_t off, int32_t v) { wr32(at(base, off), v); }

// ---- far records --------------------------------------------------------------
inline far_ptr far_at(far_ptr p, uint32_t off) { return make_far(far_seg(p), static_cast<uint16_t>(far_off(p) + off)); }

inline int16_t frd(far_ptr p) { return static_cast<int16_t>(far_rd16(p)); }
inline int32_t frd32(far_ptr p) { return static_cast<int32_t>(far_rd32(p)); }
inline int16_t frd(far_ptr p, uint32_t off) { return frd(far_at(p, off)); }
// Stores the low 16 bits of v.
inline void fwr(far_ptr p, uint32_t off, int32_t v) { far_wr16(far_at(p, off), static_cast<uint16_t>(v)); }

}  // namespace fields
