/*
 * Sets up a bare near heap in the synthetic data segment and reads it back from raw memory.
 * heap_reset clears the three heap variables and places the break; heap_blocks then steps from
 * header to header by block size, while heap_ring follows the free links. heap_check compares the
 * two views and returns the first mismatch as text. The heap's state lives in the data segment, so
 * each call sees what is there at that moment.
 */
#include "kit/kit_heap.h"

#include <cstdio>
#include <set>

#include "core/layout.h"
#include "core/lib_cells.h"
#include "core/mem.h"
#include "dos/near_heap.h"
#include "dos/rtl_string.h"

namespace kit {

SynthSpec rtl_spec(uint16_t stack_top) {
  SynthSpec s;
  s.paragraphs = 0x1000;
  s.stack_top = stack_top;
  s.layout.var_base = 0x1000;
  s.layout.var_stride = 0x10;
  s.layout.var_at = {{G_Uctype_1, RTL_CTYPE_AT}};
  return s;
}

void plant_ctype_letters(const SynthProgram& p) {
  Bytes table(257, 0);  // the EOF entry, then one byte per character
  for (int c = 'A'; c <= 'Z'; ++c) table[static_cast<size_t>(c) + 1] = CTYPE_UPPER;
  for (int c = 'a'; c <= 'z'; ++c) table[static_cast<size_t>(c) + 1] = CTYPE_LOWER;
  // 'A' is 41h, so its entry is at index 42h and lands at 0400h - 1 + 42h = 0441h under rtl_spec's
  // layout: the table base plus the character code.
  p.put_bytes(static_cast<uint16_t>(p.var(G_Uctype_1) - 1), table);
}

// Replaces the whole class byte rather than adding to it. Call it after plant_ctype_letters, which
// rewrites the entire table.
void set_ctype(const SynthProgram& p, uint8_t c, uint8_t bits) {
  p.put_bytes(static_cast<uint16_t>(p.var(G_Uctype_1) + c), Bytes{bits});
}

void heap_reset(uint16_t brk) {
  ds_wr16(layout_var(G_UUfirst), 0);
  ds_wr16(layout_var(G_UUlast), 0);
  ds_wr16(layout_var(G_UUrover), 0);
  ds_wr16(HEAP_BRK_OFF, brk);
  ds_wr16(DS_ERRNO, 0);
}

uint16_t heap_brk() { return ds_rd16(HEAP_BRK_OFF); }
uint16_t ds_errno() { return ds_rd16(DS_ERRNO); }
void set_ds_errno(uint16_t v) { ds_wr16(DS_ERRNO, v); }

namespace {

uint16_t heap_var(int index) { return ds_rd16(layout_var(index)); }

std::string heap_hex(uint32_t v) {
  char buf[16];
  // The 4 is a minimum width, so a block end of 10000h prints with all five digits.
  std::snprintf(buf, sizeof buf, "%04X", v);
  return buf;
}

}  // namespace

std::vector<HeapBlock> heap_blocks() {
  std::vector<HeapBlock> out;
  const uint16_t first = heap_var(G_UUfirst), last = heap_var(G_UUlast);
  if (first == 0) return out;
  // Held in 32 bits so that a step past FFFFh ends the walk instead of wrapping round to low
  // memory.
  uint32_t b = first;
  for (int guard = 0; guard < 0x2000 && b <= 0xFFFF; ++guard) {
    const uint16_t v = ds_rd16(static_cast<uint16_t>(b));
    // Bit 0 of the header marks a block in use: 0021h reads as size 0020h, used.
    const auto size = static_cast<uint16_t>(v & ~1u);
    out.push_back({static_cast<uint16_t>(b), size, (v & 1) != 0});
    // The block is stored before this test, so the list includes __last, and a zero size still
    // reaches heap_check to be reported.
    if (b == last || size == 0) break;
    b += size;
  }
  return out;
}

std::vector<uint16_t> heap_ring() {
  std::vector<uint16_t> out;
  const uint16_t rover = heap_var(G_UUrover);
  if (rover == 0) return out;
  uint16_t b = rover;
  do {
    out.push_back(b);
    b = ds_rd16(static_cast<uint16_t>(b + HEAP_OFF_NEXT_FREE));
  } while (b != rover && out.size() < 0x2000);
  return out;
}

std::string heap_check() {
  const uint16_t first = heap_var(G_UUfirst), last = heap_var(G_UUlast), rover = heap_var(G_UUrover);
  const uint16_t brk = heap_brk();
  if (first == 0) {
    if (last != 0 || rover != 0) return "empty heap with __last " + heap_hex(last) + ", __rover " + heap_hex(rover);
    return "";
  }
  const std::vector<HeapBlock> blocks = heap_blocks();
  std::set<uint16_t> free_blocks;
  uint32_t end = first;
  for (size_t i = 0; i < blocks.size(); ++i) {
    const HeapBlock& b = blocks[i];
    if (b.at != end) return "block " + heap_hex(b.at) + " does not follow the one before (expected " + heap_hex(end) + ")";
    if (b.at & 1) return "block " + heap_hex(b.at) + " at an odd offset";
    if (b.size < HEAP_MIN_BLOCK || (b.size & 1)) return "block " + heap_hex(b.at) + " has size " + heap_hex(b.size);
    if (i > 0) {
      const uint16_t prev = ds_rd16(static_cast<uint16_t>(b.at + HEAP_OFF_PREV));
      if (prev != blocks[i - 1].at) return "block " + heap_hex(b.at) + " has prev " + heap_hex(prev);
      if (!b.used && !blocks[i - 1].used)
        return "free blocks " + heap_hex(blocks[i - 1].at) + " and " + heap_hex(b.at) + " are adjacent";
    }
    if (!b.used) free_blocks.insert(b.at);
    end = uint32_t{b.at} + b.size;
  }
  // The walk steps over __last when that offset is not a block start, and then stops for another
  // reason, so its final block differs.
  if (blocks.back().at != last) return "the blocks end at " + heap_hex(blocks.back().at) + ", __last is " + heap_hex(last);
  if (!blocks.back().used) return "__last " + heap_hex(last) + " is free";
  if (end != brk) return "the last block ends at " + heap_hex(end) + ", the break is " + heap_hex(brk);

  if ((rover == 0) != free_blocks.empty())
    return "__rover " + heap_hex(rover) + " with " + std::to_string(free_blocks.size()) + " free blocks";
  if (rover == 0) return "";
  std::set<uint16_t> ring;
  uint16_t b = rover;
  do {
    if (!free_blocks.count(b)) return "ring member " + heap_hex(b) + " is not a free block";
    // A ring such as A, B, C, B never returns to A; the repeated B is caught here, which also
    // guarantees that the loop ends.
    if (!ring.insert(b).second) return "the ring runs round without coming back to __rover (at " + heap_hex(b) + ")";
    const uint16_t next = ds_rd16(static_cast<uint16_t>(b + HEAP_OFF_NEXT_FREE));
    if (ds_rd16(static_cast<uint16_t>(next + HEAP_OFF_PREV_FREE)) != b)
      return "ring link " + heap_hex(b) + " -> " + heap_hex(next) + " is one-way";
    b = next;
  } while (b != rover);
  // Each ring member is already known to be a distinct free block, so equal counts prove that the
  // two sets are the same.
  if (ring.size() != free_blocks.size())
    return "the ring holds " + std::to_string(ring.size()) + " of " + std::to_string(free_blocks.size()) +
           " free blocks";
  return "";
}

}  // namespace kit
