/*
 * Builds a layout table from a small plan and installs it for the length of a scope. make_layout
 * fills a regular grid through the two address functions, then lays the plan's exceptions over it.
 * UseLayout swaps the global layout pointer, while plant_far_jump works apart from both and writes
 * into far memory.
 */
#include "kit/kit_layout.h"

#include <stdexcept>

#include "core/mem.h"

namespace kit {

uint16_t synthetic_var_off(const LayoutSpec& plan, int index) {
  // Summed in 32 bits so that an overrun is caught instead of wrapping; with the defaults variable
  // 327 lands at 0x1000 + 327 * 0x80 = 0xB380.
  const uint32_t off = plan.var_base + static_cast<uint32_t>(index) * plan.var_stride;
  if (off >= LAYOUT_VAR_ABSENT) throw std::out_of_range("synthetic layout: variables run past the data segment");
  return static_cast<uint16_t>(off);
}

uint32_t synthetic_fn_addr(const LayoutSpec& plan, int index) {
  const uint32_t off = plan.fn_off + static_cast<uint32_t>(index) * plan.fn_stride;
  if (off > 0xFFFF) throw std::out_of_range("synthetic layout: routines run past the code segment");
  return uint32_t{plan.fn_seg} << 16 | off;
}

std::unique_ptr<layout_table> make_layout(const LayoutSpec& plan) {
  auto t = std::make_unique<layout_table>();
  t->name = plan.name;
  for (int i = 0; i < LAYOUT_VAR_COUNT; ++i) layout_set_var(*t, i, synthetic_var_off(plan, i));
  for (int i = 0; i < LAYOUT_FN_COUNT; ++i) layout_set_fn(*t, i, synthetic_fn_addr(plan, i));
  // Later writes win: an index in both var_at and absent_vars ends absent, and one listed as
  // absent and unknown ends unknown.
  for (auto [i, off] : plan.var_at) layout_set_var(*t, i, off);
  for (int i : plan.absent_vars) layout_set_var(*t, i, LAYOUT_ENTRY_ABSENT);
  for (int i : plan.unknown_vars) layout_set_var(*t, i, LAYOUT_ENTRY_UNKNOWN);
  for (int i : plan.absent_fns) layout_set_fn(*t, i, LAYOUT_ENTRY_ABSENT);
  for (int i : plan.unknown_fns) layout_set_fn(*t, i, LAYOUT_ENTRY_UNKNOWN);
  return t;
}

// Borrows the table, which must outlive the guard; nested guards must end in reverse order.
UseLayout::UseLayout(const layout_table* t) : saved_(prog_layout) { prog_layout = t; }
UseLayout::~UseLayout() { prog_layout = saved_; }

void plant_far_jump(uint16_t seg, uint16_t off, far_ptr target) {
  const uint8_t bytes[5] = {0xEA, static_cast<uint8_t>(far_off(target)), static_cast<uint8_t>(far_off(target) >> 8),
                            static_cast<uint8_t>(far_seg(target)), static_cast<uint8_t>(far_seg(target) >> 8)};
  for (uint16_t i = 0; i < 5; ++i) fp_wr8(seg, static_cast<uint16_t>(off + i), bytes[i]);
}

}  // namespace kit
