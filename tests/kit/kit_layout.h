// Kit for layout tables and code pointers: synthetic, fully known layouts
// in which every shared variable and routine sits at a planted place, so
// that a test can plant a variable by index and expect its exact offset;
// fake registry entries and the far jumps of flight-program stubs.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/codeptr.h"
#include "core/layout.h"

namespace kit {

// Variable i at var_base + i * var_stride (all 328 distinct and inside the
// data segment); routine i at the file-relative address
// fn_seg:(fn_off + i * fn_stride). The listed indices are made absent or
// unknown instead. A variable larger than the stride (an array) is placed
// elsewhere with var_at.
struct LayoutSpec {
  const char* name = "synth";
  uint16_t var_base = 0x1000;
  uint16_t var_stride = 0x80;
  uint16_t fn_seg = 0x0100;
  uint16_t fn_off = 0x0010;
  uint16_t fn_stride = 0x10;
  std::vector<int> absent_vars, unknown_vars, absent_fns, unknown_fns;
  std::vector<std::pair<int, uint16_t>> var_at;  // (index, offset) overrides
};

// Where the plan puts variable i or routine i (before absent/unknown/var_at).
uint16_t synthetic_var_off(const LayoutSpec& plan, int index);
uint32_t synthetic_fn_addr(const LayoutSpec& plan, int index);

// The table, built with the setters of the real tables. Heap-held: the
// record is a few KiB and its address is what prog_layout keeps.
std::unique_ptr<layout_table> make_layout(const LayoutSpec& plan = {});

// Makes the table the running program's layout (prog_layout) until the
// guard ends, then puts the previous one back.
class UseLayout {
 public:
  explicit UseLayout(const layout_table* t);
  ~UseLayout();
  UseLayout(const UseLayout&) = delete;
  UseLayout& operator=(const UseLayout&) = delete;

 private:
  const layout_table* saved_;
};

// A registry entry that returns N and records nothing.
template <uint32_t N>
uint32_t fake_entry(const uint16_t*, unsigned) {
  return N;
}

// Plants at seg:off the far jump that overlay flattening writes into a
// flight-program stub: EAh, the target's offset, its run-time segment
// (each byte's offset wrapping inside the segment).
void plant_far_jump(uint16_t seg, uint16_t off, far_ptr target);

}  // namespace kit
