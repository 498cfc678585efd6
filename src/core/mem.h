// The emulated PC memory and the machine map.
//
// All DOS programs' code and data live in `mem`: 1 MiB and the 64 KiB above
// it, so that every segment:offset pair lies inside the array. Everything
// reaches it through the accessors below: linear addresses, segment:offset
// with the offset wrapping at 16 bits, and near offsets in the running
// program's data segment. Values are little-endian. No host pointer into
// `mem` is kept beyond one checked range (mem_range).
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

inline constexpr uint32_t MEM_SIZE = 0x110000;
extern uint8_t mem[MEM_SIZE];

// Data segment of the running DOS program and the top of the software stack
// inside it (0 stands for 10000h).
extern uint16_t cur_dgroup;
extern uint16_t dg_sp;

// A far pointer as the DOS programs store it: segment high, offset low.
using far_ptr = uint32_t;
inline constexpr far_ptr make_far(uint16_t seg, uint16_t off) { return (uint32_t{seg} << 16) | off; }
inline constexpr uint16_t far_seg(far_ptr p) { return static_cast<uint16_t>(p >> 16); }
inline constexpr uint16_t far_off(far_ptr p) { return static_cast<uint16_t>(p); }
inline constexpr uint32_t seg_lin(uint16_t seg, uint16_t off) { return uint32_t{seg} * 16 + off; }
inline constexpr uint32_t far_lin(far_ptr p) { return seg_lin(far_seg(p), far_off(p)); }
// p moved n bytes within its segment: the offset wraps at 16 bits, as the
// DOS programs' far-pointer arithmetic does.
inline constexpr far_ptr far_add(far_ptr p, uint32_t n) {
  return make_far(far_seg(p), static_cast<uint16_t>(far_off(p) + n));
}

// ---- Machine map ---------------------------------------------------------
inline constexpr uint32_t MM_EQUIPMENT = 0x410;
inline constexpr uint32_t MM_BASE_MEM_KB = 0x413;
inline constexpr uint32_t MM_SHIFT_FLAGS = 0x417;
inline constexpr uint32_t MM_KBD_HEAD = 0x41A;
inline constexpr uint32_t MM_KBD_TAIL = 0x41C;
inline constexpr uint32_t MM_KBD_BUF = 0x41E;
inline constexpr uint32_t MM_VIDEO_MODE = 0x449;
inline constexpr uint32_t MM_SCREEN_COLS = 0x44A;
inline constexpr uint32_t MM_CRTC_BASE = 0x463;
inline constexpr uint32_t MM_BIOS_TICKS = 0x46C;
inline constexpr uint32_t MM_KBD_START = 0x480;
inline constexpr uint32_t MM_KBD_END = 0x482;
inline constexpr uint32_t MM_GATE = 0x510;        // gate word between the programs
inline constexpr uint32_t MM_MEM_FIGURE = 0x512;  // memory figure 9C00h
inline constexpr uint16_t MEM_FIGURE = 0x9C00;
// Gate word values (the same for every program): a first start of the chain
// and a return from a flight.
inline constexpr uint16_t GATE_FIRST_START = 0x5346;    // "FS"
inline constexpr uint16_t GATE_FLIGHT_RETURN = 0x5246;  // "FR"

inline constexpr uint16_t SEG_ENV_MCB = 0x01CF;
inline constexpr uint16_t SEG_ENV = 0x01D0;
inline constexpr uint16_t SEG_PSP = 0x01F0;
inline constexpr uint16_t SEG_LOAD = 0x0200;
inline constexpr uint16_t SEG_ARENA_END = 0x9FFF;
inline constexpr uint16_t SEG_EMS_FRAME = 0xE000;
inline constexpr uint32_t VGA_WINDOW_LO = 0xA0000;
inline constexpr uint32_t VGA_WINDOW_HI = 0xAFFFF;

// ---- Accessors -----------------------------------------------------------

[[noreturn]] void mem_bad_access(uint32_t lin, uint32_t n);

#ifndef NDEBUG
// Only the VGA emulation touches the VGA window, and never through `mem`.
void mem_debug_check(uint32_t lin, uint32_t n);
#define MEM_DEBUG_CHECK(lin, n) mem_debug_check(lin, n)
#else
#define MEM_DEBUG_CHECK(lin, n) ((void)0)
#endif

inline void mem_check(uint32_t lin, uint32_t n) {
  if (n > MEM_SIZE || lin > MEM_SIZE - n) [[unlikely]]
    mem_bad_access(lin, n);
  MEM_DEBUG_CHECK(lin, n);
}

inline uint8_t lin_rd8(uint32_t a) {
  mem_check(a, 1);
  return mem[a];
}
inline uint16_t lin_rd16(uint32_t a) {
  mem_check(a, 2);
  uint16_t v;
  std::memcpy(&v, mem + a, 2);
  return v;
}
inline uint32_t lin_rd32(uint32_t a) {
  mem_check(a, 4);
  uint32_t v;
  std::memcpy(&v, mem + a, 4);
  return v;
}
inline void lin_wr8(uint32_t a, uint8_t v) {
  mem_check(a, 1);
  mem[a] = v;
}
inline void lin_wr16(uint32_t a, uint16_t v) {
  mem_check(a, 2);
  std::memcpy(mem + a, &v, 2);
}
inline void lin_wr32(uint32_t a, uint32_t v) {
  mem_check(a, 4);
  std::memcpy(mem + a, &v, 4);
}
static_assert(std::endian::native == std::endian::little, "mem is little-endian like the PC");

// Segment:offset; every byte's offset wraps at 16 bits inside the segment.
inline uint8_t fp_rd8(uint16_t seg, uint16_t off) { return lin_rd8(seg_lin(seg, off)); }
inline uint16_t fp_rd16(uint16_t seg, uint16_t off) {
  if (off != 0xFFFF) [[likely]]
    return lin_rd16(seg_lin(seg, off));
  return static_cast<uint16_t>(fp_rd8(seg, off) | fp_rd8(seg, 0) << 8);
}
inline uint32_t fp_rd32(uint16_t seg, uint16_t off) {
  if (off <= 0xFFFC) [[likely]]
    return lin_rd32(seg_lin(seg, off));
  return fp_rd16(seg, off) | uint32_t{fp_rd16(seg, static_cast<uint16_t>(off + 2))} << 16;
}
inline void fp_wr8(uint16_t seg, uint16_t off, uint8_t v) { lin_wr8(seg_lin(seg, off), v); }
inline void fp_wr16(uint16_t seg, uint16_t off, uint16_t v) {
  if (off != 0xFFFF) [[likely]]
    return lin_wr16(seg_lin(seg, off), v);
  fp_wr8(seg, off, static_cast<uint8_t>(v));
  fp_wr8(seg, 0, static_cast<uint8_t>(v >> 8));
}
inline void fp_wr32(uint16_t seg, uint16_t off, uint32_t v) {
  if (off <= 0xFFFC) [[likely]]
    return lin_wr32(seg_lin(seg, off), v);
  fp_wr16(seg, off, static_cast<uint16_t>(v));
  fp_wr16(seg, static_cast<uint16_t>(off + 2), static_cast<uint16_t>(v >> 16));
}
inline uint8_t far_rd8(far_ptr p) { return fp_rd8(far_seg(p), far_off(p)); }
inline uint16_t far_rd16(far_ptr p) { return fp_rd16(far_seg(p), far_off(p)); }
inline uint32_t far_rd32(far_ptr p) { return fp_rd32(far_seg(p), far_off(p)); }
inline void far_wr8(far_ptr p, uint8_t v) { fp_wr8(far_seg(p), far_off(p), v); }
inline void far_wr16(far_ptr p, uint16_t v) { fp_wr16(far_seg(p), far_off(p), v); }
inline void far_wr32(far_ptr p, uint32_t v) { fp_wr32(far_seg(p), far_off(p), v); }

// Near offsets in the running program's data segment.
inline uint8_t ds_rd8(uint16_t off) { return fp_rd8(cur_dgroup, off); }
inline uint16_t ds_rd16(uint16_t off) { return fp_rd16(cur_dgroup, off); }
inline uint32_t ds_rd32(uint16_t off) { return fp_rd32(cur_dgroup, off); }
inline void ds_wr8(uint16_t off, uint8_t v) { fp_wr8(cur_dgroup, off, v); }
inline void ds_wr16(uint16_t off, uint16_t v) { fp_wr16(cur_dgroup, off, v); }
inline void ds_wr32(uint16_t off, uint32_t v) { fp_wr32(cur_dgroup, off, v); }

// One checked range of `mem` as a host pointer, valid until the next call
// that may move or clear memory; never stored.
inline uint8_t* mem_range(uint32_t lin, uint32_t n) {
  mem_check(lin, n);
  return mem + lin;
}

// ---- Machine, DOS arena, software stack ----------------------------------

// Zeroes `mem` and writes the fixed machine map (vectors, BIOS data area,
// machine id).
void mem_init_machine();

// Arena control block fields (16 bytes at the paragraph before each block).
inline constexpr uint32_t MCB_TYPE = 0;   // 'M' or 'Z'
inline constexpr uint32_t MCB_OWNER = 1;  // u16, 0 = free
inline constexpr uint32_t MCB_SIZE = 3;   // u16 paragraphs, control block not counted
inline constexpr uint32_t MCB_NAME = 8;   // 8 bytes, NUL-padded
inline constexpr uint32_t MCB_BYTES = 16;
static_assert(MCB_NAME + 8 == MCB_BYTES);

// Builds the three-block arena of a program start; name is the program
// block's short name (at most 8 characters kept).
void dos_arena_reset(uint16_t psp, uint16_t end, const char* name);
bool dos_mem_alloc(uint16_t paragraphs, uint16_t* out);
int dos_mem_free(uint16_t segment);
bool dos_mem_resize(uint16_t segment, uint16_t paragraphs, uint16_t* out);
uint16_t dos_mem_largest();

// n-byte temporary in the data segment, below dg_sp. Callers save dg_sp,
// allocate, make the calls and restore it.
uint16_t stk_alloc(uint32_t n);
// Saves dg_sp and puts it back when the scope ends: the temporaries taken
// with stk_alloc are given back on every path.
class StackMark {
 public:
  StackMark() : sp_(dg_sp) {}
  ~StackMark() { dg_sp = sp_; }
  StackMark(const StackMark&) = delete;
  StackMark& operator=(const StackMark&) = delete;

 private:
  uint16_t sp_;
};

// A division that would have trapped on the DOS machine yields 0.
int div_unreachable(const char* name);
