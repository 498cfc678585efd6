// Kit for the flight program's string pool and message lines: an
// independent writer of string-pool files (from the file format alone), a
// fixed bit font whose glyphs tell characters apart (and its kin of other
// sizes or widths of their own), a running flight program with the EMS
// pools, the graphics driver, the pool file's name, kind and mode, the
// message font and display time planted, and a pixel model of a message
// box drawn from the box's line rules.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/layout.h"
#include "kit/kit_bytes.h"
#include "kit/kit_gfx.h"
#include "kit/kit_gfx_data.h"
#include "kit/kit_layout.h"
#include "kit/kit_types.h"
#include "kit/kit_vga.h"

namespace kit {

// ---- Writer ----------------------------------------------------------------------

// The pool's bytes for groups of texts: a u16 per group (its entry table's
// position in 2-byte units), the entry tables (a u16 byte offset per text),
// then the texts with their 0 bytes.
Bytes str_pool_bytes(const std::vector<std::vector<std::string>>& groups);
// The file: the u16 byte count (the pool's size unless given), then the pool.
Bytes str_pool_file(const Bytes& pool, int count = -1);

// ---- The block font ------------------------------------------------------------------

// A fixed bit font of characters 20h..7Fh, 6 x 7: a space is blank, every
// other glyph has a full top row and rows that depend on the character.
inline constexpr int SP_FONT_W = 6, SP_FONT_H = 7;
inline constexpr uint8_t SP_FONT_FIRST = 0x20, SP_FONT_COUNT = 0x60;
// Row r of character c's glyph, bit 7 the leftmost pixel.
uint8_t sp_glyph_row(uint8_t c, int r);
// The glyph bytes, character after character, row after row.
Bytes sp_font_glyphs();
// Makes slot s of the driver block the font, its glyphs at the near offset.
void plant_sp_font(int s, uint16_t glyphs_at);
// The same with the glyph bytes written at glyphs_at first.
void plant_sp_font_with_glyphs(int s, uint16_t glyphs_at);
// The block font's glyphs cut to their top-left w x h pixels (w <= 6,
// h <= 7), glyph bytes written at glyphs_at: a font cheap to draw, for
// fuzz targets that draw every text they lay out pixel by pixel.
void plant_sp_font_cut(int s, uint16_t glyphs_at, int w, int h);
// The block font as the pixel models take it.
FontSpec sp_font_spec();
// The block font at another size, or with widths of its own: glyphs h
// rows high of the block font's rows (sp_glyph_row, continued below its
// seventh), cut to w columns (w <= 8); a proportional one gives character
// c 3 + c % 6 columns (a space 5, 'A' 8, 'B' 3) and w 8, the widest.
FontSpec sp_font_spec(int w, int h, bool proportional = false);
// Makes slot s of the driver block font f (one byte a glyph row: no glyph
// wider than 8), its bytes planted through plant (which returns their near
// offset): a fixed font's glyphs, or a proportional font's offsets, widths
// and glyphs in one block as the font loader lays them out.
void plant_font_spec(int s, const FontSpec& f, const std::function<uint16_t(const Bytes&)>& plant);

// ---- The game ------------------------------------------------------------------------

inline constexpr const char* SP_POOL_FILE = "STRINGS.STP";  // name "STRINGS", kind "STP"
inline constexpr int16_t SP_MSG_FONT_SLOT = 3;

// The pool file's name and kind (SP_POOL_FILE) and the module names of the
// pool's reports, planted in the running flight program.
void plant_str_pool_names(SynthProgram& p);

struct MsgGameSpec {
  int16_t msg_time = 512;  // the display time of every message
  uint16_t heap_at = SYNTH_HEAP_AT;  // the synthetic program's planting room ends here
};

// TypesGame with the EMS board and the pools, the graphics driver started
// (gfx_init (8)), the block font in slot SP_MSG_FONT_SLOT as the message
// font, the pool file's name and kind, the display time, and the module
// names of the pool's reports ("STRPOOL", "WRAP") planted.
class MsgGame : public TypesGame {
 public:
  explicit MsgGame(const MsgGameSpec& setup = {});
  ~MsgGame();
  // Writes the pool file and loads it with str_pool_load.
  void load_pool(const std::vector<std::vector<std::string>>& groups);
  void put_file(const Bytes& bytes);
  uint16_t plant_str(const std::string& s) { return f().str(s); }
  far_ptr far_str(const std::string& s);
  MsgGame(const MsgGame&) = delete;
  MsgGame& operator=(const MsgGame&) = delete;

 private:
  std::unique_ptr<layout_table> table_;
  std::unique_ptr<UseLayout> use_;
  std::unique_ptr<GfxDriverVars> drv_;
};

// ---- Pixel model -----------------------------------------------------------------------

// A message box as the rules draw it into a 320 x 200 picture: rows y to
// y + h - 1 across the screen; the top row colour 198, the bottom row
// 201, the first and last columns 199 (over the corners), the inside 200;
// each text line's glyphs in colour fg at (4, y + 2 + k font heights),
// the lines being the given ones (a second text already in them), in the
// block font or the given one (a fixed font of at most 8 columns: each
// glyph a font width to the right of the last). A character outside the
// font stops the model (std::logic_error): the driver's drawing of one
// depends on the path it takes, which the model does not follow.
void model_msg_box(std::vector<uint8_t>& pic, int y, int h, uint8_t fg, const std::vector<std::string>& lines);
void model_msg_box(std::vector<uint8_t>& pic, int y, int h, uint8_t fg, const std::vector<std::string>& lines,
                   const FontSpec& font);

}  // namespace kit
