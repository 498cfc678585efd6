// Kit for the cockpit window mask: an independent writer of mask files, the
// arena bytes a mask needs counted from its description, and an independent
// window model (a pixel is visible when its row lies in an open band or the
// pixel lies in a window polygon's span for its row). MaskGame is the
// graphics program with the mask's texts planted, a tag buffer, and page
// snapshots for comparing a masked draw with the same draw unmasked
// (kit_window_mask_game.cpp). The writer, the reader and the model
// (kit_window_mask.cpp) are free of the test framework and the game: the
// fuzz target uses them too.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/mem.h"
#include "kit/kit_bytes.h"

namespace kit {

class GfxGame;
struct BitmapGame;

// A span list: rows from `first` down, one inclusive {x1, x2} each.
struct MaskPoly {
  int first = 0;
  std::vector<std::pair<int, int>> rows;
};
struct MaskSpec {
  std::vector<std::pair<int, int>> bands;  // {first row, last row}, inclusive
  std::vector<MaskPoly> windows;
  std::vector<MaskPoly> overlays;
};

// The mask file: band count and bands, window count and span lists,
// overlay count and span lists, little-endian words.
Bytes mask_file(const MaskSpec& m);
// Arena bytes: 4 per band, 8 per window plus its list, 4 per overlay plus
// its list.
uint32_t mask_need(const MaskSpec& m);
// Whether the mask lets pixel (x, y) through: its row lies in an open band,
// or the pixel in a window polygon's span of that row.
bool mask_in_band(const MaskSpec& m, int y);
bool mask_in_window(const MaskSpec& m, int x, int y);
bool mask_visible(const MaskSpec& m, int x, int y);
// The reader's side, written apart from the game's loader: the mask of a
// file that holds its counts and lists in full with every row on screen
// and no negative x, else nothing.
std::optional<MaskSpec> mask_parse(const Bytes& b);
// A span list as words in a byte image (first, count, pairs).
Bytes span_list_bytes(const MaskPoly& p);

// ---- The program --------------------------------------------------------------

// A 320 x 200 page: colours and tags, row after row.
struct PageShot {
  std::vector<uint8_t> pixels, tags;
};

class MaskGame {
 public:
  // The flight program's graphics driver with the bitmap library's
  // tables and tags kept, flat data with
  // the separator ".", the mask kind "MSK", the read mode "rb", clipping
  // on over the whole screen, rot_fn the bitmap library's rotated sprite,
  // the write page the back page, and an arena
  // of `arena` bytes.
  explicit MaskGame(uint32_t arena = 8192);
  ~MaskGame();
  GfxGame& gfx();
  // Writes NAME.MSK and loads it (edge_load).
  void load(const std::string& name, const MaskSpec& m);
  void put_file(const std::string& name, const Bytes& b);
  uint16_t str(const std::string& s);
  // A span list planted in far memory (outside the arena).
  far_ptr plant_list(const MaskPoly& p);
  // The page at seg.
  static PageShot shot(uint16_t seg);
  // Fills the page with colour c, tagged t.
  static void fill(uint16_t seg, uint8_t c, uint8_t t);
  static void put_shot(uint16_t seg, const PageShot& s);

  MaskGame(const MaskGame&) = delete;
  MaskGame& operator=(const MaskGame&) = delete;

 private:
  std::unique_ptr<BitmapGame> g_;
};

// "" when `got` holds, at every pixel, `drawn` where the model lets it
// through and `before` elsewhere (colours and tags); else the first
// difference and the count.
std::string mask_diff(const MaskSpec& m, const PageShot& before, const PageShot& drawn, const PageShot& got);
// The same where the bands and the windows draw by different routines:
// `in_windows` where a window lets the pixel through, else `in_bands` where
// a band does, else `before`.
std::string mask_diff(const MaskSpec& m, const PageShot& before, const PageShot& in_bands, const PageShot& in_windows,
                      const PageShot& got);

}  // namespace kit
