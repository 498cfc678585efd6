// What the picture fuzz targets supply in place of the code-pointer
// registry: routines registered at file addresses of the running layout,
// and the graphics driver's jump table in the data segment pointing at a
// segment of its own whose offset 4 n stands for slot n (the VGA driver's
// routines of gfx_stubs.h). Any other pointer reaching a lookup is a
// finding. Included by one source file of a target, after gfx_stubs.h.
#pragma once

#include <cstdint>
#include <vector>

#include "common.h"
#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "gfx/gfx_driver.h"
#include "gfx_stubs.h"

namespace ptrstub {
// The run-time segment the jump table names; nothing is read there.
inline constexpr uint16_t SLOT_SEG = 0xF000;
// Every routine of the layout at this file segment, offset 4 x its index.
inline constexpr uint32_t FN_FILE_SEG = 0x0100;
struct entry {
  int prog;
  uint32_t file_addr;
  codeptr_fn fn;
};
inline std::vector<entry> table;
}  // namespace ptrstub

void codeptr_register(int prog_id, uint32_t file_addr, codeptr_fn fn) {
  for (auto& e : ptrstub::table)
    if (e.prog == prog_id && e.file_addr == file_addr) {
      e.fn = fn;
      return;
    }
  ptrstub::table.push_back({prog_id, file_addr, fn});
}

uint32_t codeptr_abs_generation() { return 0; }

far_ptr codeptr_far_shared(int index) {
  fuzz_check(prog_layout && index >= 0 && index < LAYOUT_FN_COUNT && prog_layout->fn_known[index],
             "a shared routine of the layout");
  const uint32_t a = prog_layout->fn_far[index];
  return make_far(static_cast<uint16_t>(far_seg(a) + SEG_LOAD), far_off(a));
}

codeptr_fn codeptr_lookup(far_ptr p) {
  if (p == 0) return nullptr;
  if (far_seg(p) == ptrstub::SLOT_SEG && far_off(p) % 4 == 0 && far_off(p) / 4 < DRV_SLOTS)
    return gfxstub::slots[far_off(p) / 4];
  const uint32_t file = make_far(static_cast<uint16_t>(far_seg(p) - SEG_LOAD), far_off(p));
  for (const auto& e : ptrstub::table)
    if (e.prog == prog_current_id() && e.file_addr == file) return e.fn;
  fuzz_check(false, "a call through a registered code pointer");
  return nullptr;
}

codeptr_fn vid_lookup(far_ptr p) { return codeptr_lookup(p); }

// Every routine of the layout at a file address of its own.
inline void ptr_stub_place(layout_table& t) {
  for (int i = 0; i < LAYOUT_FN_COUNT; ++i) layout_set_fn(t, i, ptrstub::FN_FILE_SEG << 16 | static_cast<uint32_t>(4 * i));
}

// The jump table of the data segment: slot n at SLOT_SEG:4n.
inline void ptr_stub_jump_table() {
  for (uint16_t n = 0; n < DRV_SLOTS; ++n)
    ds_wr32(static_cast<uint16_t>(layout_var(G_drv_jump_table) + 4 * n),
            make_far(ptrstub::SLOT_SEG, static_cast<uint16_t>(4 * n)));
}
