/*
 * Prepares a synthetic program to run the VQT decoder. vqt_install ties the decoder's helper
 * routines to code addresses and marks it idle, and vqt_coded_frame wraps coded bytes in a frame
 * header. Both write into the current program's memory, so one must be running first;
 * vqt_free_frame gives a frame back.
 */
#include "kit/kit_vqt_prog.h"

#include <stdexcept>

#include "core/codeptr.h"
#include "core/layout.h"
#include "core/prog.h"
#include "dos/far_heap.h"
#include "dos/near_heap.h"
#include "dos/vqt_unpack.h"
#include "gfx/gfx_prim.h"
#include "gfx/vqt.h"

namespace kit {

namespace {

void reg(int index, codeptr_fn fn) {
  if (!prog_layout || !prog_layout->fn_known[index] || prog_layout->fn_far[index] == LAYOUT_FN_ABSENT)
    throw std::logic_error("vqt_install: routine not in the running layout");
  codeptr_register(prog_current_id(), prog_layout->fn_far[index], fn);
}

}  // namespace

void vqt_install() {
  reg(F_vqt_bits, codeptr_thunk<vqt_bits>);
  reg(F_vqt_tab_read, codeptr_thunk<vqt_tab_read>);
  reg(F_vqt_fill_h, codeptr_thunk<vqt_fill_h>);
  reg(F_vqt_fill_v, codeptr_thunk<vqt_fill_v>);
  reg(F_vqt_fill_hv, codeptr_thunk<vqt_fill_hv>);
  reg(F_gfx_put_pixel, codeptr_thunk<gfx_put_pixel>);
  reg(F_gfx_rect, codeptr_thunk<gfx_rect>);
  ds_wr32(layout_var(G_vqt_bits_fn), codeptr_far_shared(F_vqt_bits));
  ds_wr32(layout_var(G_vqt_rect_fn), codeptr_far_shared(F_gfx_rect));
  ds_wr16(layout_var(G_vqt_busy), 0);
}

uint16_t vqt_coded_frame(const Bytes& coded, int w, int h) {
  // Empty input still gets a one-byte block, so the header has a segment that vqt_free_frame can
  // release.
  const far_ptr block = dos_alloc(coded.empty() ? 1 : static_cast<uint32_t>(coded.size()), 0, 0);
  const uint16_t f = rtl_calloc(1, 10);
  if (!block || !f) throw std::runtime_error("vqt_coded_frame: no memory");
  for (size_t i = 0; i < coded.size(); ++i) lin_wr8(far_lin(block) + static_cast<uint32_t>(i), coded[i]);
  // Only the segment is kept. vqt_free_frame rebuilds the pointer with offset 0, so both rely on
  // dos_alloc returning a block at offset 0.
  ds_wr16(f, far_seg(block));
  ds_wr16(static_cast<uint16_t>(f + 2), 0);
  ds_wr16(static_cast<uint16_t>(f + 4), 0xFFFF);
  ds_wr16(static_cast<uint16_t>(f + 6), static_cast<uint16_t>(w));
  ds_wr16(static_cast<uint16_t>(f + 8), static_cast<uint16_t>(h));
  return f;
}

void vqt_free_frame(uint16_t frame) {
  dos_free(make_far(ds_rd16(frame), 0));
  rtl_free(frame);
}

}  // namespace kit
