// The emulated memory, the fixed machine map, the DOS memory arena, the
// software stack in the data segment and the quiet division guard.
#include "core/mem.h"

#include <algorithm>
#include <cstring>

#include "core/host/host.h"

// Keeps the DOS arena as a chain of control blocks inside `mem` itself, with no list on the host
// side. mem_init_machine clears all of `mem`, so it has to run before dos_arena_reset, which lays
// down the chain that allocating, freeing and resizing then work on. Freeing only marks a block;
// free neighbours are joined later, when an allocation or a resize meets them.
uint8_t mem[MEM_SIZE];
uint16_t cur_dgroup = 0;
uint16_t dg_sp = 0;

void mem_bad_access(uint32_t lin, uint32_t n) {
  host_fatal("emulated memory access of %u bytes at %06X lies outside the machine", n, lin);
}

#ifndef NDEBUG
void mem_debug_check(uint32_t lin, uint32_t n) {
  // mem_check has bounded the range before this overlap test, so lin + n cannot wrap.
  if (lin <= VGA_WINDOW_HI && lin + n > VGA_WINDOW_LO)
    host_fatal("emulated memory access of %u bytes at %06X reaches into the VGA window", n, lin);
}
#endif

namespace {

constexpr uint16_t DEFAULT_VECTOR_SEG = 0xF000;
constexpr uint16_t DEFAULT_VECTOR_OFF = 0xFF53;
constexpr uint32_t IRET_ADDR = 0xFFF53;
constexpr uint32_t MACHINE_ID_ADDR = 0xFFFFE;

uint32_t mcb(uint16_t seg) { return uint32_t{seg} * 16; }
uint8_t mcb_type(uint16_t seg) { return lin_rd8(mcb(seg) + MCB_TYPE); }
uint16_t mcb_owner(uint16_t seg) { return lin_rd16(mcb(seg) + MCB_OWNER); }
uint16_t mcb_size(uint16_t seg) { return lin_rd16(mcb(seg) + MCB_SIZE); }
// A control block inside the VGA window is never read (the window is not
// memory of `mem`): it counts as corrupt, in every build alike.
bool mcb_in_window(uint16_t seg) { return mcb(seg) + MCB_BYTES > VGA_WINDOW_LO && mcb(seg) <= VGA_WINDOW_HI; }
bool mcb_valid(uint16_t seg) { return !mcb_in_window(seg) && (mcb_type(seg) == 'M' || mcb_type(seg) == 'Z'); }

void mcb_set(uint16_t seg, uint8_t type, uint16_t owner, uint16_t size) {
  lin_wr8(mcb(seg) + MCB_TYPE, type);
  lin_wr16(mcb(seg) + MCB_OWNER, owner);
  lin_wr16(mcb(seg) + MCB_SIZE, size);
}

// A fresh control block: reserved bytes and name zero.
void mcb_new(uint16_t seg, uint8_t type, uint16_t owner, uint16_t size) {
  std::memset(mem_range(mcb(seg), MCB_BYTES), 0, MCB_BYTES);
  mcb_set(seg, type, owner, size);
}

void mcb_name(uint16_t seg, const char* name) {
  uint8_t* p = mem_range(mcb(seg) + MCB_NAME, 8);
  std::memset(p, 0, 8);
  std::memcpy(p, name, std::min<size_t>(std::strlen(name), 8));
}

[[noreturn]] void arena_corrupt(uint16_t seg) { host_fatal("DOS memory arena corrupt at %04X", seg); }

// The control block after seg; stops the game when it is not valid. A chain
// that would run past the top of memory is corrupt too.
uint16_t mcb_next(uint16_t seg) {
  // The 1 counts the control block's own paragraph: the environment block at 01CF with size 1F
  // leads to 01EF, just below a PSP at 01F0.
  uint32_t next = uint32_t{seg} + mcb_size(seg) + 1;
  if (next > 0xFFFF) arena_corrupt(static_cast<uint16_t>(next));
  auto n = static_cast<uint16_t>(next);
  if (!mcb_valid(n)) arena_corrupt(n);
  return n;
}

// Merges a free 'M' block with the free blocks after it.
void mcb_merge(uint16_t seg) {
  while (mcb_type(seg) == 'M' && mcb_owner(seg) == 0) {
    uint16_t next = mcb_next(seg);
    if (mcb_owner(next) != 0) break;
    uint8_t type = mcb_type(next);
    // The absorbed control block becomes usable space, hence the 1: sizes 10h and 20h merge to
    // 31h. Taking over the type keeps the end mark when the last block is swallowed.
    mcb_set(seg, type, 0, static_cast<uint16_t>(mcb_size(seg) + mcb_size(next) + 1));
    if (type == 'Z') break;
  }
}

}  // namespace

void mem_init_machine() {
  std::memset(mem, 0, sizeof mem);
  for (uint32_t v = 0; v < 256; ++v) {
    // Each vector stores its offset first, then its segment. F000:FF53 is linear FFF53, where the
    // IRET byte goes below, so an interrupt nobody has hooked returns at once.
    lin_wr16(v * 4, DEFAULT_VECTOR_OFF);
    lin_wr16(v * 4 + 2, DEFAULT_VECTOR_SEG);
  }
  lin_wr16(MM_EQUIPMENT, 0x0021);
  lin_wr16(MM_BASE_MEM_KB, 640);
  lin_wr8(MM_SHIFT_FLAGS, 0);
  // Equal head and tail mean an empty keyboard buffer. The values are offsets from segment 40h, so
  // 1Eh is linear 41Eh.
  lin_wr16(MM_KBD_HEAD, 0x001E);
  lin_wr16(MM_KBD_TAIL, 0x001E);
  lin_wr8(MM_VIDEO_MODE, 0x03);
  lin_wr16(MM_SCREEN_COLS, 80);
  lin_wr16(MM_CRTC_BASE, 0x03D4);
  lin_wr16(MM_KBD_START, 0x001E);
  lin_wr16(MM_KBD_END, 0x003E);
  lin_wr8(IRET_ADDR, 0xCF);
  lin_wr8(MACHINE_ID_ADDR, 0xFC);
}

void dos_arena_reset(uint16_t psp, uint16_t end, const char* name) {
  // The fixed size 1Fh reaches the program's control block only when psp is 01F0.
  mcb_new(SEG_ENV_MCB, 'M', psp, 0x1F);
  mcb_name(SEG_ENV_MCB, "ENV");
  mcb_new(static_cast<uint16_t>(psp - 1), 'M', psp, static_cast<uint16_t>(end - psp));
  mcb_name(static_cast<uint16_t>(psp - 1), name);
  mcb_new(end, 'Z', 0, static_cast<uint16_t>(SEG_ARENA_END - end));
}

// First fit from the start of the chain. On success *out is the block's segment, one past its
// control block; on failure it is the largest free size.
bool dos_mem_alloc(uint16_t paragraphs, uint16_t* out) {
  uint16_t seg = SEG_ENV_MCB;
  if (!mcb_valid(seg)) arena_corrupt(seg);
  uint16_t largest = 0;
  for (;;) {
    if (mcb_owner(seg) == 0) {
      mcb_merge(seg);
      uint16_t size = mcb_size(seg);
      if (size >= paragraphs) {
        if (size > paragraphs) {
          // The remainder pays one paragraph for its control block: 40h taken from 100h leaves
          // BFh, and a remainder of 0 is valid. It must inherit the old type before this block
          // becomes 'M', or the end mark is lost.
          mcb_new(static_cast<uint16_t>(seg + paragraphs + 1), mcb_type(seg), 0,
                  static_cast<uint16_t>(size - paragraphs - 1));
          lin_wr8(mcb(seg) + MCB_TYPE, 'M');
        }
        lin_wr16(mcb(seg) + MCB_OWNER, SEG_PSP);
        lin_wr16(mcb(seg) + MCB_SIZE, paragraphs);
        *out = static_cast<uint16_t>(seg + 1);
        return true;
      }
      largest = std::max(largest, size);
    }
    if (mcb_type(seg) == 'Z') break;
    seg = mcb_next(seg);
  }
  *out = largest;
  return false;
}

int dos_mem_free(uint16_t segment) {
  auto c = static_cast<uint16_t>(segment - 1);
  if (!mcb_valid(c)) return 0;
  lin_wr16(mcb(c) + MCB_OWNER, 0);
  return 1;
}

// Resizes in place and never moves the block. On failure *out gets the largest size possible; on
// success it is left alone.
bool dos_mem_resize(uint16_t segment, uint16_t paragraphs, uint16_t* out) {
  auto c = static_cast<uint16_t>(segment - 1);
  if (!mcb_valid(c)) {
    if (out) *out = 0;
    return false;
  }
  uint32_t s = mcb_size(c);
  uint8_t type = mcb_type(c);
  if (type == 'Z') {
    if (paragraphs > s) {
      if (out) *out = static_cast<uint16_t>(s);
      return false;
    }
  } else {
    uint16_t next = mcb_next(c);
    mcb_merge(next);
    if (mcb_owner(next) != 0) {
      if (paragraphs > s) {
        if (out) *out = static_cast<uint16_t>(s);
        return false;
      }
    } else {
      // Growth may use the free neighbour and its control block. Its size and type are read before
      // the split below can overwrite that area.
      uint32_t reach = s + mcb_size(next) + 1;
      if (paragraphs > reach) {
        if (out) *out = static_cast<uint16_t>(reach);
        return false;
      }
      s = reach;
      type = mcb_type(next);
      lin_wr8(mcb(c) + MCB_TYPE, type);
    }
  }
  if (paragraphs < s) {
    // segment + paragraphs is the first paragraph past the kept part, and it becomes the tail's
    // control block.
    mcb_new(static_cast<uint16_t>(segment + paragraphs), type, 0,
            static_cast<uint16_t>(s - paragraphs - 1));
    lin_wr8(mcb(c) + MCB_TYPE, 'M');
  }
  lin_wr16(mcb(c) + MCB_SIZE, paragraphs);
  return true;
}

uint16_t dos_mem_largest() {
  uint16_t out = 0;
  // The arena ends at 9FFF, so this request has to fail and report the largest block; free
  // neighbours get merged on the way.
  if (dos_mem_alloc(0xFFFF, &out)) host_fatal("DOS arena: 0FFFFh paragraphs allocated?");
  return out;
}

uint16_t stk_alloc(uint32_t n) {
  // 64-bit: no size, however large, wraps to a small one.
  const uint64_t rounded = (uint64_t{n} + 1) & ~uint64_t{1};
  const uint32_t avail = dg_sp == 0 ? 0x10000 : dg_sp;
  if (avail < rounded + 256) host_fatal("DGROUP stack model overflow");
  // Sizes round up to even: 5 bytes from dg_sp 0 take 6 and give FFFAh. The check above leaves at
  // least 256 bytes below the result.
  dg_sp = static_cast<uint16_t>(avail - rounded);
  return dg_sp;
}

int div_unreachable(const char*) { return 0; }
