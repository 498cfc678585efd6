// Kit for the graphics driver, the drawing primitives, text and the
// palette and font loaders: places for the driver block (at its real
// offsets from drv_text_fg) and its arrays in a synthetic layout, a running
// synthetic program with the chunk variables, a headless host, a fake clock
// and the card reset, through gfx_init (8); bitmap sets built as the
// loaders leave them. The places and the FNT and PAL writers are in
// kit_gfx_data.h.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/layout.h"
#include "core/prog.h"
#include "kit/kit_chunk.h"
#include "kit/kit_chunk_prog.h"
#include "kit/kit_gfx_data.h"
#include "kit/kit_layout.h"
#include "kit/kit_vga.h"

namespace kit {

// ---- The running program -----------------------------------------------------

struct GfxSpec {
  int id = PROG_KV;       // the program it stands for (slots 40-49 exist outside KV)
  bool enhanced = false;  // the enhanced view on: tags are kept
  bool init = true;       // gfx_init (8) at the end
  uint8_t hw_present = 1; // drv_hw_present as the data image brings it
};

// The graphics driver's variables planted in a program's data (room from
// `plant`), then `extra` given their layout table to place further
// variables in it, the table in use while this lives, the card reset
// (vga_init), the driver's cache forgotten (gfx_driver_reset), the BIOS
// mode unknown (FFh) and the hardware-present flag as given.
class GfxDriverVars {
 public:
  using Plant = std::function<uint16_t(const std::vector<uint8_t>&)>;
  using Extra = std::function<void(layout_table&)>;
  explicit GfxDriverVars(const Plant& plant, uint8_t hw_present = 1, const Extra& extra = {});

 private:
  std::unique_ptr<layout_table> table_;
  std::unique_ptr<UseLayout> use_;
};

// A fake clock, the enhanced view on or off, the chunk program of
// kit_chunk_prog.h on a headless host, the driver block placed by
// gfx_var_places, the card reset (vga_init), the driver's cache forgotten
// (gfx_driver_reset) and gfx_init (8). `model` starts as the card after
// the driver's set-up: all video memory and tags 0, mode 13h, start 0.
class GfxGame {
 public:
  explicit GfxGame(const GfxSpec& setup = {});
  ~GfxGame();
  ChunkGame& game() { return *game_; }
  SynthProgram& prog() { return game_->prog(); }
  uint16_t var(int index) const;
  uint16_t rec() const;  // offset of the driver block
  uint16_t str(const std::string& s) { return game_->str(s); }
  // The palette tables: pal_size_tab[8] = size, pal_tag_tab[8] -> vga_tag,
  // pal_tag_amg -> amg_tag; font_aa_map entries 1-4 = aa.
  void plant_palette_tables(uint16_t size = 768, const std::string& vga_tag = "PAL:VGA:",
                            const std::string& amg_tag = "PAL:AMG:");
  void plant_aa_map(const uint8_t aa[4]);

  VgaModel model;

  GfxGame(const GfxGame&) = delete;
  GfxGame& operator=(const GfxGame&) = delete;

 private:
  FakeClock clock_;
  struct EnhOn {
    explicit EnhOn(bool on);
  } enh_;
  std::unique_ptr<ChunkGame> game_;
  std::unique_ptr<GfxDriverVars> drv_;
};

// ---- Driver block access for tests ---------------------------------------------
uint8_t blk8(uint16_t field);
uint16_t blk16(uint16_t field);
void set_blk8(uint16_t field, uint8_t v);
void set_blk16(uint16_t field, uint16_t v);
// Clip rectangle on with these inclusive edges, or off.
void set_clip(int x1, int y1, int x2, int y2);
void clip_off();

// ---- Bitmap frames and sets ------------------------------------------------------

struct FrameSpec {
  int w = 0, h = 0;
  Bytes pixels;  // w x h, row after row
  int16_t type = 0;
};
// A set as the loaders leave it: the array and the headers from the near
// heap, the pixels of all frames in one DOS block, frame after frame, the
// pointers normalised. Returns the set (near); frame(set, i) its headers.
uint16_t make_set(const std::vector<FrameSpec>& frames);
uint16_t frame_of(uint16_t set, int i);

}  // namespace kit
