/*
 * Plants bitmap sets in a running program's memory and computes the pixels a correct draw must
 * leave. BitmapVars redirects the layout first, then the set writers return near addresses, which
 * frame_bytes can read back. On the expected side, scaled_picture resizes and mirrors through
 * dda_point, and expect_sprite then clips the result into the model.
 */
#include "kit/kit_bitmap.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "core/mem.h"
#include "dos/far_heap.h"
#include "dos/near_heap.h"

namespace kit {

// ---- Places ------------------------------------------------------------------

BitmapVars::BitmapVars(SynthProgram& p) : table_(std::make_unique<layout_table>(*prog_layout)) {
  const std::vector<uint8_t> cols(2 * 640, 0), rows(2 * 400, 0), shift(16, 0);
  layout_set_var(*table_, G_scale_cols, p.plant(cols.data(), cols.size()));
  layout_set_var(*table_, G_scale_rows, p.plant(rows.data(), rows.size()));
  layout_set_var(*table_, G_adapter_pix_shift, p.plant(shift.data(), shift.size()));
  // The switch comes after the three variables are moved. use_ is declared after table_, so it is
  // destroyed first, while the table it points to still exists.
  use_ = std::make_unique<UseLayout>(table_.get());
}

BitmapVars::~BitmapVars() = default;

// gfx is declared before vars, so the program exists when vars plants into it and outlives it.
BitmapGame::BitmapGame(const GfxSpec& setup) : gfx(setup), vars(gfx.prog()) {}

// ---- Sets --------------------------------------------------------------------

uint16_t plant_raw_set(const std::vector<Picture>& frames) {
  std::vector<FrameSpec> specs;
  for (const Picture& p : frames) specs.push_back({p.w, p.h, p.px, 0});
  return make_set(specs);
}

uint16_t plant_scn_frame(const std::vector<uint8_t>& scn, int w, int h) {
  const uint16_t list = rtl_calloc(2, 2);
  const uint16_t hdr = rtl_calloc(1, 10);
  // An empty stream still asks for one byte, so the frame gets a block.
  const far_ptr block = dos_alloc(scn.empty() ? 1 : static_cast<uint32_t>(scn.size()), 0, 0);
  if (!list || !hdr || !block) throw std::runtime_error("plant_scn_frame: no memory");
  for (size_t i = 0; i < scn.size(); ++i) lin_wr8(far_lin(block) + static_cast<uint32_t>(i), scn[i]);
  ds_wr16(list, hdr);
  ds_wr16(hdr, far_seg(block));
  ds_wr16(static_cast<uint16_t>(hdr + 2), far_off(block));
  ds_wr16(static_cast<uint16_t>(hdr + 4), static_cast<uint16_t>(-2));
  ds_wr16(static_cast<uint16_t>(hdr + 6), static_cast<uint16_t>(w));
  ds_wr16(static_cast<uint16_t>(hdr + 8), static_cast<uint16_t>(h));
  return list;
}

std::vector<uint8_t> frame_bytes(uint16_t frame, uint32_t n) {
  const uint32_t lin = seg_lin(ds_rd16(frame), ds_rd16(static_cast<uint16_t>(frame + 2)));
  std::vector<uint8_t> out(n);
  for (uint32_t i = 0; i < n; ++i) out[i] = lin_rd8(lin + i);
  return out;
}

// ---- Expected pictures -----------------------------------------------------------

int dda_point(int a, int b, int n, int k) {
  // Example: 0 to 3 over 7 points gives s = 32768 and f = 8000h, so the points are 0, 1, 1, 2, 2,
  // 3, 3.
  const int64_t s = n <= 1 ? 0 : (int64_t{b - a} * 65536) / (n - 1);
  const int64_t mag = std::llabs(s);
  const int64_t f = mag < 0x8000 ? 0x8000 : (mag & 0xFFFF);
  const int64_t sum = f + s * k;
  // floor division by 65536
  const int64_t q = sum >= 0 ? sum / 65536 : -((-sum + 65535) / 65536);
  return a + static_cast<int>(q);
}

void expect_sprite(VgaModel& m, uint16_t page, const Picture& p, int x, int y, const Clip& clip, bool hflip,
                   bool vflip) {
  for (int r = 0; r < p.h; ++r)
    for (int c = 0; c < p.w; ++c) {
      // The mirror is applied to the source pixel, so the destination rectangle stays put.
      const uint8_t v = p.at(hflip ? p.w - 1 - c : c, vflip ? p.h - 1 - r : r);
      const int sx = x + c, sy = y + r;
      if (v == 0 || sx < clip.x1 || sx > clip.x2 || sy < clip.y1 || sy > clip.y2) continue;
      model_put(m, page, sx, sy, v, 0);
    }
}

Picture scaled_picture(const Picture& p, int w, int h, bool hflip, bool vflip) {
  // The cap cuts the picture instead of squeezing it, since the steps still use the full w and h.
  // At h = 800 a flipped draw starts from row point 399, while a flipped column walk starts at the
  // source's last column.
  const int cols = std::min(w, 640), rows = std::min(h, 400);
  Picture out{cols, rows, std::vector<uint8_t>(static_cast<size_t>(cols) * static_cast<size_t>(rows))};
  for (int k = 0; k < rows; ++k) {
    const int src_row = dda_point(0, p.h - 1, h, vflip ? rows - 1 - k : k);
    for (int j = 0; j < cols; ++j) {
      const int src_col = hflip ? dda_point(p.w - 1, 0, w, j) : dda_point(0, p.w - 1, w, j);
      out.px[static_cast<size_t>(k) * static_cast<size_t>(cols) + static_cast<size_t>(j)] = p.at(src_col, src_row);
    }
  }
  return out;
}

}  // namespace kit
