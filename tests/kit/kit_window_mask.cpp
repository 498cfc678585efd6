#include "kit/kit_window_mask.h"

#include <sstream>
#include <stdexcept>

#include "core/codeptr.h"
#include "core/layout.h"
#include "core/prog.h"
#include "dos/far_heap.h"
#include "dos/res_name.h"
#include "enhanced/enhanced.h"
#include "flight/window_mask.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_sprite.h"
#include "gfx/vga_drv.h"
#include "kit/kit_bitmap.h"
#include "kit/kit_dev.h"
#include "kit/kit_gfx.h"

namespace kit {

namespace {

void kwm_push_poly(Bytes& b, const MaskPoly& p) {
  push16(b, static_cast<uint32_t>(p.first));
  push16(b, static_cast<uint32_t>(p.rows.size()));
  for (const auto& [x1, x2] : p.rows) {
    push16(b, static_cast<uint32_t>(x1));
    push16(b, static_cast<uint32_t>(x2));
  }
}

constexpr int KWM_W = 320, KWM_H = 200;

uint32_t kwm_index(uint16_t seg, int x, int y) {
  return (uint32_t{seg} - 0xA000u) * 64u + static_cast<uint32_t>(KWM_W * y + x);
}

}  // namespace

Bytes span_list_bytes(const MaskPoly& p) {
  Bytes b;
  kwm_push_poly(b, p);
  return b;
}

Bytes mask_file(const MaskSpec& m) {
  Bytes b;
  push16(b, static_cast<uint32_t>(m.bands.size()));
  for (const auto& [first, last] : m.bands) {
    push16(b, static_cast<uint32_t>(first));
    push16(b, static_cast<uint32_t>(last));
  }
  push16(b, static_cast<uint32_t>(m.windows.size()));
  for (const MaskPoly& p : m.windows) kwm_push_poly(b, p);
  push16(b, static_cast<uint32_t>(m.overlays.size()));
  for (const MaskPoly& p : m.overlays) kwm_push_poly(b, p);
  return b;
}

uint32_t mask_need(const MaskSpec& m) {
  uint32_t n = 4 * static_cast<uint32_t>(m.bands.size());
  for (const MaskPoly& p : m.windows) n += 8 + 4 + 4 * static_cast<uint32_t>(p.rows.size());
  for (const MaskPoly& p : m.overlays) n += 4 + 4 + 4 * static_cast<uint32_t>(p.rows.size());
  return n;
}

bool mask_in_band(const MaskSpec& m, int y) {
  for (const auto& [first, last] : m.bands)
    if (y >= first && y <= last) return true;
  return false;
}

bool mask_in_window(const MaskSpec& m, int x, int y) {
  for (const MaskPoly& p : m.windows) {
    const int k = y - p.first;
    if (k < 0 || k >= static_cast<int>(p.rows.size())) continue;
    if (x >= p.rows[static_cast<size_t>(k)].first && x <= p.rows[static_cast<size_t>(k)].second) return true;
  }
  return false;
}

bool mask_visible(const MaskSpec& m, int x, int y) { return mask_in_band(m, y) || mask_in_window(m, x, y); }

// ---- The program --------------------------------------------------------------

MaskGame::MaskGame(uint32_t arena) {
  GfxSpec spec;
  spec.enhanced = true;
  g_ = std::make_unique<BitmapGame>(spec);
  ds_wr16(KV_DATA_FLAT, 1);
  g_->gfx.prog().put_str(KV_EXT_SEPARATOR, ".");
  g_->gfx.prog().put_str(KV_MASK_KIND, "MSK");
  g_->gfx.prog().put_str(KV_MASK_OPEN_MODE, "rb");
  set_clip(0, 0, KWM_W - 1, KWM_H - 1);
  set_blk16(DRV_PAGE_WRITE, VID_PAGE_BACK);
  set_blk16(DRV_PAGE_READ, VID_PAGE_BG);
  // Rotated sprites through the bitmap library's own routine.
  register_shared_for(*prog_layout, prog_current_id(), F_gfx_sprite_rotated, codeptr_thunk<gfx_sprite_rotated>);
  ds_wr32(layout_var(G_rot_fn), codeptr_far_shared(F_gfx_sprite_rotated));
  ds_wr16(KV_MASK_DEPTH, 0);
  for (uint16_t off = KV_MASK_SAVED_SCN; off < KV_MASK_END; off = static_cast<uint16_t>(off + 2)) ds_wr16(off, 0);
  edge_arena_init(arena);
}

GfxGame& MaskGame::gfx() { return g_->gfx; }

MaskGame::~MaskGame() {
  enh_vclass = 0;
}

void MaskGame::put_file(const std::string& name, const Bytes& b) { g_->gfx.game().put_file(name, b); }

uint16_t MaskGame::str(const std::string& s) { return g_->gfx.str(s); }

void MaskGame::load(const std::string& name, const MaskSpec& m) {
  put_file(name + ".MSK", mask_file(m));
  edge_load(str(name));
}

far_ptr MaskGame::plant_list(const MaskPoly& p) {
  const Bytes b = span_list_bytes(p);
  const far_ptr at = dos_alloc(static_cast<uint32_t>(b.size()) + 16, 0, 0);
  if (at == 0) throw std::runtime_error("MaskGame::plant_list: no DOS memory");
  for (size_t i = 0; i < b.size(); ++i) far_wr8(far_add(at, static_cast<uint32_t>(i)), b[i]);
  return at;
}

PageShot MaskGame::shot(uint16_t seg) {
  PageShot s;
  s.pixels.resize(KWM_W * KWM_H);
  s.tags.resize(KWM_W * KWM_H);
  for (int y = 0; y < KWM_H; ++y)
    for (int x = 0; x < KWM_W; ++x) {
      const uint32_t i = kwm_index(seg, x, y);
      s.pixels[static_cast<size_t>(KWM_W * y + x)] = vga_vram()[i];
      s.tags[static_cast<size_t>(KWM_W * y + x)] = enh_vtag ? enh_vtag[i] : 0;
    }
  return s;
}

void MaskGame::put_shot(uint16_t seg, const PageShot& s) {
  for (int y = 0; y < KWM_H; ++y)
    for (int x = 0; x < KWM_W; ++x) {
      const uint32_t i = kwm_index(seg, x, y);
      vga_vram()[i] = s.pixels[static_cast<size_t>(KWM_W * y + x)];
      if (enh_vtag) enh_vtag[i] = s.tags[static_cast<size_t>(KWM_W * y + x)];
    }
}

void MaskGame::fill(uint16_t seg, uint8_t c, uint8_t t) {
  for (int y = 0; y < KWM_H; ++y)
    for (int x = 0; x < KWM_W; ++x) {
      const uint32_t i = kwm_index(seg, x, y);
      vga_vram()[i] = c;
      if (enh_vtag) enh_vtag[i] = t;
    }
}

std::string mask_diff(const MaskSpec& m, const PageShot& before, const PageShot& drawn, const PageShot& got) {
  return mask_diff(m, before, drawn, drawn, got);
}

std::string mask_diff(const MaskSpec& m, const PageShot& before, const PageShot& in_bands, const PageShot& in_windows,
                      const PageShot& got) {
  int bad = 0;
  std::ostringstream first;
  for (int y = 0; y < KWM_H; ++y)
    for (int x = 0; x < KWM_W; ++x) {
      const auto i = static_cast<size_t>(KWM_W * y + x);
      const bool win = mask_in_window(m, x, y), band = mask_in_band(m, y);
      const PageShot& want_shot = win ? in_windows : band ? in_bands : before;
      const uint8_t want = want_shot.pixels[i], want_tag = want_shot.tags[i];
      if (got.pixels[i] == want && got.tags[i] == want_tag) continue;
      if (bad++ == 0)
        first << "(" << x << "," << y << ") " << (win ? "window" : band ? "band" : "hidden") << ": got "
              << int{got.pixels[i]} << "/" << int{got.tags[i]} << ", want " << int{want} << "/" << int{want_tag};
    }
  if (bad == 0) return "";
  return std::to_string(bad) + " pixels differ, first " + first.str();
}

}  // namespace kit
