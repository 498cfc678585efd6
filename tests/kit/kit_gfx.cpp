/*
 * Sets up a synthetic program in which the graphics driver can run, and gives tests direct access
 * to the driver's block and to bitmap sets. GfxDriverVars plants the variables and puts its own
 * layout table in use; the blk accessors look the block up again on each call, so they reach these
 * variables only while that object lives. GfxGame builds the program first, then the variables,
 * then starts the driver if asked.
 */
#include "kit/kit_gfx.h"

#include <stdexcept>

#include "core/host/host.h"
#include "core/mem.h"
#include "dos/far_heap.h"
#include "dos/near_heap.h"
#include "dos/vga.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_enh.h"

namespace kit {

// ---- The running program -----------------------------------------------------

GfxDriverVars::GfxDriverVars(const Plant& plant, uint8_t hw_present, const Extra& extra) {
  // A copy, so the places added here and by extra do not alter the program's own table.
  table_ = std::make_unique<layout_table>(*prog_layout);
  const uint16_t at = plant(std::vector<uint8_t>(GFX_VAR_PLACES_BYTES, 0));
  for (const auto& [index, off] : gfx_var_places(at)) layout_set_var(*table_, index, off);
  if (extra) extra(*table_);
  // Has to come before the writes below, since layout_var and the blk accessors need the planted
  // offsets to be in use.
  use_ = std::make_unique<UseLayout>(table_.get());
  vga_init();
  gfx_driver_reset();
  ds_wr8(layout_var(G_gfx_bios_mode), 0xFF);
  set_blk8(DRV_HW_PRESENT, hw_present);
}

// enh_ is declared before game_, so the enhanced view is set before the program is built.
GfxGame::EnhOn::EnhOn(bool on) { enh_start(on, false, 1); }

GfxGame::GfxGame(const GfxSpec& setup) : enh_(setup.enhanced) {
  StdioSpec io;
  io.id = setup.id;
  io.headless = true;
  game_ = std::make_unique<ChunkGame>(PkMethodSizes{}, io);
  drv_ = std::make_unique<GfxDriverVars>(
      [this](const std::vector<uint8_t>& room) { return prog().plant(room.data(), room.size()); }, setup.hw_present);
  if (setup.init && gfx_init(ADAPTER_VGA) != ADAPTER_VGA) throw std::runtime_error("GfxGame: gfx_init failed");
  model.mode13 = true;
}

GfxGame::~GfxGame() { gfx_driver_reset(); }

uint16_t GfxGame::var(int index) const { return layout_var(index); }
uint16_t GfxGame::rec() const { return layout_var(G_drv_text_fg); }

void GfxGame::plant_palette_tables(uint16_t size, const std::string& vga_tag, const std::string& amg_tag) {
  // The tables hold words, so the adapter number is doubled to reach its entry.
  ds_wr16(static_cast<uint16_t>(var(G_pal_size_tab) + 2 * ADAPTER_VGA), size);
  ds_wr16(static_cast<uint16_t>(var(G_pal_tag_tab) + 2 * ADAPTER_VGA), str(vga_tag));
  ds_wr16(var(G_pal_tag_amg), str(amg_tag));
}

void GfxGame::plant_aa_map(const uint8_t aa[4]) {
  // Entry 0 is skipped and keeps its value; aa[0] goes to entry 1.
  for (uint16_t i = 0; i < 4; ++i) ds_wr8(static_cast<uint16_t>(var(G_font_aa_map) + 1 + i), aa[i]);
}

uint8_t blk8(uint16_t field) { return ds_rd8(static_cast<uint16_t>(layout_var(G_drv_text_fg) + field)); }
uint16_t blk16(uint16_t field) { return ds_rd16(static_cast<uint16_t>(layout_var(G_drv_text_fg) + field)); }
void set_blk8(uint16_t field, uint8_t v) { ds_wr8(static_cast<uint16_t>(layout_var(G_drv_text_fg) + field), v); }
void set_blk16(uint16_t field, uint16_t v) { ds_wr16(static_cast<uint16_t>(layout_var(G_drv_text_fg) + field), v); }

void set_clip(int x1, int y1, int x2, int y2) {
  set_blk8(DRV_CLIP_ON, 1);
  set_blk16(DRV_CLIP_X1, static_cast<uint16_t>(x1));
  set_blk16(DRV_CLIP_Y1, static_cast<uint16_t>(y1));
  set_blk16(DRV_CLIP_X2, static_cast<uint16_t>(x2));
  set_blk16(DRV_CLIP_Y2, static_cast<uint16_t>(y2));
}
// Only the flag changes; the edges stay stored.
void clip_off() { set_blk8(DRV_CLIP_ON, 0); }

// ---- Bitmap frames and sets ------------------------------------------------------

uint16_t make_set(const std::vector<FrameSpec>& frames) {
  const auto n = static_cast<uint16_t>(frames.size());
  // One word more than the frames, for the zero that ends the list; an empty set is just that
  // zero.
  const uint16_t list = rtl_calloc(static_cast<uint16_t>(n + 1), 2);
  const uint16_t hdrs = rtl_calloc(n ? n : 1, 10);
  if (!list || !hdrs) throw std::runtime_error("make_set: no near heap");
  uint32_t total = 0;
  for (const FrameSpec& f : frames) total += static_cast<uint32_t>(f.w * f.h);
  const far_ptr block = dos_alloc(total ? total : 1, 0, 0);
  if (!block) throw std::runtime_error("make_set: no DOS memory");
  uint32_t lin = far_lin(block);
  for (uint16_t i = 0; i < n; ++i) {
    const FrameSpec& f = frames[i];
    const auto h = static_cast<uint16_t>(hdrs + 10 * i);
    ds_wr16(static_cast<uint16_t>(list + 2 * i), h);
    // The linear address is split so that the offset stays below 16: 12345h becomes segment 1234h,
    // offset 5.
    ds_wr16(h, static_cast<uint16_t>(lin >> 4));
    ds_wr16(static_cast<uint16_t>(h + 2), static_cast<uint16_t>(lin & 15));
    ds_wr16(static_cast<uint16_t>(h + 4), static_cast<uint16_t>(f.type));
    ds_wr16(static_cast<uint16_t>(h + 6), static_cast<uint16_t>(f.w));
    ds_wr16(static_cast<uint16_t>(h + 8), static_cast<uint16_t>(f.h));
    for (size_t k = 0; k < f.pixels.size(); ++k) lin_wr8(lin + static_cast<uint32_t>(k), f.pixels[k]);
    // Moves on by w x h rather than by the pixels given, so the next header stays right when fewer
    // are supplied. pixels must not hold more than w x h bytes, or they would reach into the next
    // frame.
    lin += static_cast<uint32_t>(f.w * f.h);
  }
  ds_wr16(static_cast<uint16_t>(list + 2 * n), 0);
  return list;
}

uint16_t frame_of(uint16_t set, int i) { return ds_rd16(static_cast<uint16_t>(set + 2 * i)); }

}  // namespace kit
