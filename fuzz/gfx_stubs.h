// What the graphics fuzz targets supply in place of the card, the enhanced
// view, the program runner and the code-pointer registry: video memory and
// tags as plain arrays, and driver slots resolved straight from a table of
// the VGA driver's routines. Included by one source file of a target.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/codeptr.h"
#include "core/layout.h"
#include "core/prog.h"
#include "dos/vga.h"
#include "enhanced/enhanced.h"
#include "gfx/gfx_driver.h"
#include "gfx/vga_drv.h"

namespace gfxstub {
inline uint8_t vram[VGA_VRAM_BYTES];
inline uint8_t tags[VGA_VRAM_BYTES];
inline uint16_t image_seg = 0;
inline int prog_id = PROG_KV;  // the running program; a target may change it
template <auto F>
constexpr codeptr_fn T = codeptr_thunk<F>;
inline const codeptr_fn slots[DRV_SLOTS] = {
    T<drv_init>, T<drv_glyph1>, T<drv_line>, T<drv_sprite>, T<drv_copy_rect>, T<drv_get_rect>, T<drv_rect_size>,
    T<drv_put_rect>, T<drv_flip>, T<drv_nop>, drv_hspan_entry, drv_hspan_dither_entry, T<drv_nop>,
    T<drv_bm_size>, T<drv_bm_layout>, T<drv_bm_merge_hi>, T<drv_nop>, T<drv_nib_put>, T<drv_nib_or_hi>,
    T<drv_cols_xlat>, T<drv_set_palette>, T<drv_get_pixel>, T<drv_put_pixel>, T<drv_span_copy>,
    T<drv_span_copy_ofs>, T<drv_nop>, T<drv_nop>, T<drv_poly_spans>, T<drv_nop>, T<drv_sprite_flip>,
    T<drv_cache_blit>, T<drv_cache_upload>, T<drv_cache_reset>, T<drv_sprite_opaque>, T<drv_fade_step>,
    T<drv_dac_upload>, T<drv_span_tex>, T<drv_span_cols>, T<drv_row_copy>, T<drv_nop>, T<drv_nop>, T<drv_nop>,
    T<drv_nop>, T<drv_nop>, T<drv_nop>, T<drv_nop>, T<drv_nop>, T<drv_nop>, T<drv_nop>, T<drv_init>};
}  // namespace gfxstub

uint8_t* enh_vtag = gfxstub::tags;
uint8_t enh_vclass = 1;
uint8_t* vga_vram() { return gfxstub::vram; }
void vga_set_mode(int) { std::memset(gfxstub::vram, 0, sizeof gfxstub::vram); }
void vga_set_unchained() { std::memset(gfxstub::vram, 0, sizeof gfxstub::vram); }
void vga_out(uint16_t, uint8_t) {}
void vga_outw(uint16_t, uint16_t) {}
void vga_wait_vretrace_start() {}
void vga_wait_vretrace_active() {}

uint16_t drv_rec() { return layout_var(G_drv_text_fg); }
uint16_t drv_image_seg() { return gfxstub::image_seg; }
// A target whose code under test swaps the jump table's entries defines
// GFXSTUB_OWN_DRV_ENTRY and resolves the slots through the table itself.
#ifndef GFXSTUB_OWN_DRV_ENTRY
codeptr_fn drv_entry(int n) { return gfxstub::slots[n]; }
#endif
void codeptr_register_shared(int, codeptr_fn) {}
int prog_current_id() { return gfxstub::prog_id; }

// The VGA driver's set-up on a driver block: pages, row offsets, no shadow
// palette.
inline void gfx_stub_init() {
  std::memset(gfxstub::vram, 0, sizeof gfxstub::vram);
  std::memset(gfxstub::tags, 0, sizeof gfxstub::tags);
  drv_wr16(DRV_PAGE_FRONT, 0xA000);
  drv_wr16(DRV_PAGE_BACK, 0xA400);
  drv_wr16(DRV_PAGE_BG, 0xA800);
  drv_wr16(DRV_PAGE_READ, 0xA000);
  drv_wr16(DRV_PAGE_WRITE, 0xA400);
  for (uint16_t y = 0; y < 200; ++y) drv_wr16(static_cast<uint16_t>(DRV_ROW_OFS + 2 * y), static_cast<uint16_t>(80 * y));
  drv_wr8(DRV_ADAPTER, ADAPTER_VGA);
}
