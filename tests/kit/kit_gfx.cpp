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

// ---- Places ------------------------------------------------------------------

std::vector<std::pair<int, uint16_t>> gfx_var_places(uint16_t at) {
  // The driver block: each field at the block's base + its offset.
  const std::pair<int, uint16_t> block[] = {
      {G_drv_text_fg, 0},     {G_drv_text_bg, 1},      {G_drv_text_flags, 2},   {G_drv_clip_on, 3},
      {G_drv_clip_x1, 4},     {G_drv_clip_x2, 6},      {G_drv_clip_y1, 8},      {G_drv_clip_y2, 10},
      {G_drv_fill_on, 12},    {G_drv_fill_col, 13},    {G_drv_draw_col, 14},    {G_drv_fill_col2, 15},
      {G_drv_page_bg, 16},    {G_drv_page_back, 18},   {G_drv_page_front, 20},  {G_drv_page_read, 22},
      {G_drv_page_write, 24}, {G_is_tandy, 28},        {G_drv_adapter, 29},     {G_drv_dac_flag, 31},
      {G_drv_ega_mode, 33},   {G_font_w, 52},          {G_font_h, 72},          {G_font_first, 92},
      {G_font_count, 112},    {G_poly_x, 172},         {G_poly_y, 212},         {G_poly_x2, 252},
      {G_poly_y2, 292},       {G_poly_ox, 332},        {G_poly_oy, 372},        {G_poly_n, 412},
      {G_pal_slot, 414},      {G_drv_xlat_tab, 1724},  {G_drv_use_entry28, 1762}, {G_drv_yshift, 1768},
      {G_drv_scr_w, 1770},    {G_drv_scr_h, 1772},     {G_drv_row_ofs, 1778},   {G_drv_span_seg, 2738},
      {G_drv_hw_present, 2740},
  };
  std::vector<std::pair<int, uint16_t>> out;
  for (const auto& [index, off] : block) out.emplace_back(index, static_cast<uint16_t>(at + off));
  const std::pair<int, uint16_t> arrays[] = {
      {G_drv_jump_table, 200}, {G_font_glyphs, 80},    {G_font_ofs, 80},        {G_font_wid, 80},
      {G_font_kind, 20},       {G_font_uline, 20},     {G_font_aa_map, 6},      {G_poly_scratch, 26},
      {G_pal_size_tab, 28},    {G_pal_tag_tab, 28},    {G_drv_callbacks, 76},   {G_pal_size, 2},
      {G_pal_tag_amg, 2},      {G_gfx_bios_mode, 2},   {G_gfx_req_adapter, 2},  {G_gfx_driver_block, 4},
      {G_gfx_driver_ptr, 4},
  };
  auto off = static_cast<uint16_t>(at + 2742);
  for (const auto& [index, n] : arrays) {
    out.emplace_back(index, off);
    off = static_cast<uint16_t>(off + n);
  }
  if (off - at > GFX_VAR_PLACES_BYTES) throw std::logic_error("gfx_var_places: room too small");
  return out;
}

// ---- The running program -----------------------------------------------------

GfxGame::EnhOn::EnhOn(bool on) { enh_start(on, false, 1); }

GfxGame::GfxGame(const GfxSpec& spec) : enh_(spec.enhanced) {
  StdioSpec io;
  io.id = spec.id;
  io.headless = true;
  game_ = std::make_unique<ChunkGame>(PkMethodSizes{}, io);
  table_ = std::make_unique<layout_table>(*prog_layout);
  const std::vector<uint8_t> room(GFX_VAR_PLACES_BYTES, 0);
  const uint16_t at = prog().plant(room.data(), room.size());
  for (const auto& [index, off] : gfx_var_places(at)) layout_set_var(*table_, index, off);
  use_ = std::make_unique<UseLayout>(table_.get());
  vga_init();
  gfx_driver_reset();
  ds_wr8(var(G_gfx_bios_mode), 0xFF);
  set_blk8(DRV_HW_PRESENT, spec.hw_present);
  if (spec.init && gfx_init(ADAPTER_VGA) != ADAPTER_VGA) throw std::runtime_error("GfxGame: gfx_init failed");
  model.mode13 = true;
}

GfxGame::~GfxGame() { gfx_driver_reset(); }

uint16_t GfxGame::var(int index) const { return layout_var(index); }
uint16_t GfxGame::rec() const { return layout_var(G_drv_text_fg); }

void GfxGame::plant_palette_tables(uint16_t size, const std::string& vga_tag, const std::string& amg_tag) {
  ds_wr16(static_cast<uint16_t>(var(G_pal_size_tab) + 2 * ADAPTER_VGA), size);
  ds_wr16(static_cast<uint16_t>(var(G_pal_tag_tab) + 2 * ADAPTER_VGA), str(vga_tag));
  ds_wr16(var(G_pal_tag_amg), str(amg_tag));
}

void GfxGame::plant_aa_map(const uint8_t aa[4]) {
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
void clip_off() { set_blk8(DRV_CLIP_ON, 0); }

// ---- Bitmap frames and sets ------------------------------------------------------

uint16_t make_set(const std::vector<FrameSpec>& frames) {
  const auto n = static_cast<uint16_t>(frames.size());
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
    ds_wr16(h, static_cast<uint16_t>(lin >> 4));
    ds_wr16(static_cast<uint16_t>(h + 2), static_cast<uint16_t>(lin & 15));
    ds_wr16(static_cast<uint16_t>(h + 4), static_cast<uint16_t>(f.type));
    ds_wr16(static_cast<uint16_t>(h + 6), static_cast<uint16_t>(f.w));
    ds_wr16(static_cast<uint16_t>(h + 8), static_cast<uint16_t>(f.h));
    for (size_t k = 0; k < f.pixels.size(); ++k) lin_wr8(lin + static_cast<uint32_t>(k), f.pixels[k]);
    lin += static_cast<uint32_t>(f.w * f.h);
  }
  ds_wr16(static_cast<uint16_t>(list + 2 * n), 0);
  return list;
}

uint16_t frame_of(uint16_t set, int i) { return ds_rd16(static_cast<uint16_t>(set + 2 * i)); }

// ---- FNT and PAL chunk bodies -------------------------------------------------------

Bytes fnt_unpacked(const FontSpec& f) {
  Bytes offs, wids, data;
  for (size_t g = 0; g < f.glyphs.size(); ++g) {
    offs.push_back(static_cast<uint8_t>(data.size()));
    offs.push_back(static_cast<uint8_t>(data.size() >> 8));
    wids.push_back(g < f.widths.size() ? f.widths[g] : f.w);
    data.insert(data.end(), f.glyphs[g].begin(), f.glyphs[g].end());
  }
  Bytes out = offs;
  out.insert(out.end(), wids.begin(), wids.end());
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

Bytes fnt_body(const FontSpec& f) {
  Bytes out;
  if (f.kind == 0 || f.kind == 2) {
    if (f.kind == 0) {
      out.push_back(f.w);
    } else {
      out.push_back(0xFE);
      out.push_back(f.w);
    }
    out.push_back(f.h);
    out.push_back(f.first);
    out.push_back(f.count);
    for (const Bytes& g : f.glyphs) out.insert(out.end(), g.begin(), g.end());
    return out;
  }
  const Bytes raw = fnt_unpacked(f);
  out = {static_cast<uint8_t>(f.kind == 1 ? 0xFF : 0xFD), f.w, f.h, f.uline, f.first, f.count,
         static_cast<uint8_t>(raw.size()), static_cast<uint8_t>(raw.size() >> 8)};
  const Bytes packed = f.method == 1 ? rle_encode(raw) : f.method == 2 ? lzw_encode(raw) : raw;
  const Bytes body = packed_body(f.method, static_cast<uint32_t>(raw.size()), packed);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes fnt_file(const FontSpec& f) { return chunk_file({chunk_leaf("FNT:", fnt_body(f))}); }

Bytes pal_amg_body(const std::vector<uint16_t>& colours) {
  Bytes out;
  for (uint16_t c : colours) {
    out.push_back(static_cast<uint8_t>(c));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
  return out;
}

Bytes pal_file(const Bytes& vga, const Bytes& amg) {
  std::vector<Chunk> kids;
  if (!vga.empty()) kids.push_back(chunk_leaf("VGA:", vga));
  if (!amg.empty()) kids.push_back(chunk_leaf("AMG:", amg));
  return chunk_file({chunk_box("PAL:", kids)});
}

}  // namespace kit
