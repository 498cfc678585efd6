// Plain parts of the graphics kit (no test framework, no host): places
// for the driver block and its arrays in a synthetic layout, and
// independent writers of FNT and PAL chunk bodies. The fuzz targets and the
// benchmarks use them too.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kit/kit_chunk.h"

namespace kit {

// ---- Places ------------------------------------------------------------------

// Every variable of the driver block at `at` + its field offset, then the
// jump table, the font slot arrays, font_aa_map, poly_scratch, the palette
// tables and the driver's own pointers, from `at` on.
std::vector<std::pair<int, uint16_t>> gfx_var_places(uint16_t at);
inline constexpr uint16_t GFX_VAR_PLACES_BYTES = 0x0D80;
// The block's fields lie below at + this; the arrays follow them.
inline constexpr uint16_t GFX_BLOCK_FIELDS_BYTES = 2742;

// ---- FNT and PAL chunk bodies -------------------------------------------------------

// A font: kinds 0 (bits, fixed), 1 (bits, proportional), 2 (bytes, fixed),
// 3 (bytes, proportional). glyphs[g] holds glyph g's rows (row bytes (w + 7)
// / 8 for bit fonts, w for byte fonts, w being widths[g] in the
// proportional kinds). method: packing of the proportional kinds' body.
struct FontSpec {
  int kind = 0;
  uint8_t w = 8, h = 8, first = 'A', count = 0, uline = 0;
  std::vector<Bytes> glyphs;
  std::vector<uint8_t> widths;  // proportional kinds
  uint8_t method = 0;           // 0 stored, 1 run-length, 2 LZW
};
// The "FNT:" chunk body.
Bytes fnt_body(const FontSpec& f);
// The unpacked part of a proportional font: offsets, widths, glyphs.
Bytes fnt_unpacked(const FontSpec& f);
// A file of one font chunk.
Bytes fnt_file(const FontSpec& f);
// Palette bodies: the adapter form is the components themselves; the
// 32-colour form is 32 little-endian words 0RGBh.
Bytes pal_amg_body(const std::vector<uint16_t>& colours);
// A file with "PAL:" holding "VGA:" and/or "AMG:" (empty bodies left out).
Bytes pal_file(const Bytes& vga, const Bytes& amg);

}  // namespace kit
