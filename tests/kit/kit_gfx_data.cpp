/*
 * Lays out the driver's variables in one planted room and encodes font and palette chunks byte by
 * byte. The places come in two groups: block fields at fixed offsets, then arrays packed one after
 * another behind them. Fonts take one of two paths, a short header with raw glyphs or a longer
 * header with a body made from the unpacked tables, and the file writers wrap the result as
 * chunks.
 */
#include "kit/kit_gfx_data.h"

#include <stdexcept>

#include "core/layout.h"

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
  // The first array starts at at + 2742 and each next one where the last ended, so the 200-byte
  // jump table puts G_font_glyphs at at + 2942.
  auto off = static_cast<uint16_t>(at + GFX_BLOCK_FIELDS_BYTES);
  for (const auto& [index, n] : arrays) {
    out.emplace_back(index, off);
    off = static_cast<uint16_t>(off + n);
  }
  // The arrays take 660 bytes, which ends them at 3402 of 3456; growth beyond the 54 spare bytes
  // needs a larger GFX_VAR_PLACES_BYTES.
  if (off - at > GFX_VAR_PLACES_BYTES) throw std::logic_error("gfx_var_places: room too small");
  return out;
}

// ---- FNT and PAL chunk bodies -------------------------------------------------------

Bytes fnt_unpacked(const FontSpec& f) {
  Bytes offs, wids, data;
  for (size_t g = 0; g < f.glyphs.size(); ++g) {
    // Offsets count from the start of the glyph data, not of the whole body: after a first glyph
    // of 8 bytes the second gets 08h 00h.
    offs.push_back(static_cast<uint8_t>(data.size()));
    offs.push_back(static_cast<uint8_t>(data.size() >> 8));
    // A glyph without a width of its own falls back to the font's w.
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
  // The fixed kinds ignore method, widths and uline. Kind 2 differs only by the FEh marker ahead
  // of the width.
  if (f.kind == 0 || f.kind == 2) {
    if (f.kind == 0) {
      out.push_back(f.w);
    } else {
      out.push_back(0xFE);
      out.push_back(f.w);
    }
    out.push_back(f.h);
    out.push_back(f.first);
    // The count is the spec's own, not glyphs.size(), so the caller has to set it to match.
    out.push_back(f.count);
    for (const Bytes& g : f.glyphs) out.insert(out.end(), g.begin(), g.end());
    return out;
  }
  const Bytes raw = fnt_unpacked(f);
  out = {static_cast<uint8_t>(f.kind == 1 ? 0xFF : 0xFD), f.w, f.h, f.uline, f.first, f.count,
         static_cast<uint8_t>(raw.size()), static_cast<uint8_t>(raw.size() >> 8)};
  // Methods other than 1 and 2 leave the bytes as they are, though the method number is still
  // handed to packed_body.
  const Bytes packed = f.method == 1 ? rle_encode(raw) : f.method == 2 ? lzw_encode(raw) : raw;
  const Bytes body = packed_body(f.method, static_cast<uint32_t>(raw.size()), packed);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes fnt_file(const FontSpec& f) { return chunk_file({chunk_leaf("FNT:", fnt_body(f))}); }

Bytes pal_amg_body(const std::vector<uint16_t>& colours) {
  Bytes out;
  for (uint16_t c : colours) {
    // Low byte first: 0F12h is written as 12h, 0Fh.
    out.push_back(static_cast<uint8_t>(c));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
  return out;
}

// With both given, VGA: comes first; with both empty the file still holds a PAL: box, without
// children.
Bytes pal_file(const Bytes& vga, const Bytes& amg) {
  std::vector<Chunk> kids;
  if (!vga.empty()) kids.push_back(chunk_leaf("VGA:", vga));
  if (!amg.empty()) kids.push_back(chunk_leaf("AMG:", amg));
  return chunk_file({chunk_box("PAL:", kids)});
}

}  // namespace kit
