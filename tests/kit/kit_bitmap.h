// Kit for the bitmap library: room for its per-draw tables (scale_cols,
// scale_rows) in a running synthetic program, bitmap sets planted as the
// loaders leave them (raw frames one after another in one block, or SCN
// frames), and the pictures the draws must leave, computed from the
// drawing rules (the library's DDA in closed form, mirrors, clipping) into
// a VgaModel.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/layout.h"
#include "kit/kit_gfx.h"
#include "kit/kit_layout.h"

namespace kit {

// ---- Places ------------------------------------------------------------------

// Gives scale_cols (640 words) and scale_rows (400 words) room of their own
// in the running program (a copy of its layout with the two moved is the
// running layout while this lives); the adapter_pix_shift table reads 0
// (one pixel a byte) for every adapter.
class BitmapVars {
 public:
  explicit BitmapVars(SynthProgram& p);
  ~BitmapVars();
  BitmapVars(const BitmapVars&) = delete;
  BitmapVars& operator=(const BitmapVars&) = delete;

 private:
  std::unique_ptr<layout_table> table_;
  std::unique_ptr<UseLayout> use_;
};

// The graphics program of kit_gfx.h with the bitmap tables' room.
struct BitmapGame {
  explicit BitmapGame(const GfxSpec& setup = {});
  GfxGame gfx;
  BitmapVars vars;
};

// ---- Sets --------------------------------------------------------------------

// A frame's pixels, w x h, row after row.
struct Picture {
  int w = 0, h = 0;
  std::vector<uint8_t> px;
  uint8_t at(int x, int y) const { return px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)]; }
};
// A w x h picture with pixel (x, y) = f(x, y).
template <class F>
Picture picture(int w, int h, F f) {
  Picture p{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * static_cast<size_t>(h))};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = static_cast<uint8_t>(f(x, y));
  return p;
}
// A set of raw frames (type 0) as the loaders leave it (make_set).
uint16_t plant_raw_set(const std::vector<Picture>& frames);
// A one-frame set of type -2 whose pixel data is the SCN bytes, for a
// frame of w x h.
uint16_t plant_scn_frame(const std::vector<uint8_t>& scn, int w, int h);
// The bytes at a frame's pixel pointer.
std::vector<uint8_t> frame_bytes(uint16_t frame, uint32_t n);

// ---- Expected pictures -----------------------------------------------------------

// The library's DDA, point k of n from a to b: a + floor((f + k s) / 65536)
// with s = trunc(((b - a) << 16) / (n - 1)) (0 for n <= 1) and f the low
// word of |s|, or 8000h when |s| is below 8000h.
int dda_point(int a, int b, int n, int k);

struct Clip {
  int x1 = -32768, y1 = -32768, x2 = 32767, y2 = 32767;
};
// Puts the picture's nonzero pixels at x, y on the page (mirrored: the
// picture turned around its vertical / horizontal middle first), only
// inside the clip rectangle.
void expect_sprite(VgaModel& m, uint16_t page, const Picture& p, int x, int y, const Clip& clip = {},
                   bool hflip = false, bool vflip = false);
// The picture a scaled draw of p to w x h (magnitudes, flags already
// applied) shows before clipping: column j takes source column point j of
// the DDA over w points (mirrored: from width - 1 to 0), row k the source
// row of point k over h points, the rows reversed within the first
// min(h, 400) when mirrored; at most 640 x 400.
Picture scaled_picture(const Picture& p, int w, int h, bool hflip, bool vflip);

}  // namespace kit
