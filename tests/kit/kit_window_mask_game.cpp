// The window mask's program for tests and benchmarks (kit_window_mask.h).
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
#include "kit/kit_window_mask.h"

namespace kit {

namespace {

constexpr int KWMG_W = 320, KWMG_H = 200;

// A segment step spans 16 addresses of four pixels each, hence 64. Segment A100h with (5, 1) gives
// 256 * 64 + 325 = 16709. Segments below A000h would wrap.
uint32_t kwmg_index(uint16_t seg, int x, int y) {
  return (uint32_t{seg} - 0xA000u) * 64u + static_cast<uint32_t>(KWMG_W * y + x);
}

}  // namespace

// ---- The program --------------------------------------------------------------

MaskGame::MaskGame(uint32_t arena) {
  GfxSpec setup;
  setup.enhanced = true;
  // Must come before the writes below, which go into the program this creates.
  g_ = std::make_unique<BitmapGame>(setup);
  ds_wr16(KV_DATA_FLAT, 1);
  g_->gfx.prog().put_str(KV_EXT_SEPARATOR, ".");
  g_->gfx.prog().put_str(KV_MASK_KIND, "MSK");
  g_->gfx.prog().put_str(KV_MASK_OPEN_MODE, "rb");
  set_clip(0, 0, KWMG_W - 1, KWMG_H - 1);
  set_blk16(DRV_PAGE_WRITE, VID_PAGE_BACK);
  set_blk16(DRV_PAGE_READ, VID_PAGE_BG);
  // Rotated sprites through the bitmap library's own routine.
  register_shared_for(*prog_layout, prog_current_id(), F_gfx_sprite_rotated, codeptr_thunk<gfx_sprite_rotated>);
  // Goes with the registration just above: a far call through rot_fn then ends in
  // gfx_sprite_rotated.
  ds_wr32(layout_var(G_rot_fn), codeptr_far_shared(F_gfx_sprite_rotated));
  ds_wr16(KV_MASK_DEPTH, 0);
  // Clears word by word up to, but not including, KV_MASK_END.
  for (uint16_t off = KV_MASK_SAVED_SCN; off < KV_MASK_END; off = static_cast<uint16_t>(off + 2)) ds_wr16(off, 0);
  // Follows the clearing loop, which would wipe anything this call stores in that range.
  edge_arena_init(arena);
}

GfxGame& MaskGame::gfx() { return g_->gfx; }

MaskGame::~MaskGame() {
  // This is a global and would otherwise outlive the game into the next test.
  enh_vclass = 0;
}

void MaskGame::put_file(const std::string& name, const Bytes& b) { g_->gfx.game().put_file(name, b); }

uint16_t MaskGame::str(const std::string& s) { return g_->gfx.str(s); }

void MaskGame::load(const std::string& name, const MaskSpec& m) {
  // The file must exist before edge_load, which gets the bare name: "A" is stored as "A.MSK", in
  // line with the separator and kind planted by the constructor.
  put_file(name + ".MSK", mask_file(m));
  edge_load(str(name));
}

far_ptr MaskGame::plant_list(const MaskPoly& p) {
  const Bytes b = span_list_bytes(p);
  // The caller owns the block; the class keeps no record of it.
  const far_ptr at = dos_alloc(static_cast<uint32_t>(b.size()) + 16, 0, 0);
  if (at == 0) throw std::runtime_error("MaskGame::plant_list: no DOS memory");
  for (size_t i = 0; i < b.size(); ++i) far_wr8(far_add(at, static_cast<uint32_t>(i)), b[i]);
  return at;
}

PageShot MaskGame::shot(uint16_t seg) {
  PageShot s;
  s.pixels.resize(KWMG_W * KWMG_H);
  s.tags.resize(KWMG_W * KWMG_H);
  for (int y = 0; y < KWMG_H; ++y)
    for (int x = 0; x < KWMG_W; ++x) {
      const uint32_t i = kwmg_index(seg, x, y);
      s.pixels[static_cast<size_t>(KWMG_W * y + x)] = vga_vram()[i];
      // Without a tag buffer each tag reads as 0, so snapshots then compare by colour alone.
      s.tags[static_cast<size_t>(KWMG_W * y + x)] = enh_vtag ? enh_vtag[i] : 0;
    }
  return s;
}

// The reverse of shot, through the same index; tags are dropped when there is no tag buffer.
void MaskGame::put_shot(uint16_t seg, const PageShot& s) {
  for (int y = 0; y < KWMG_H; ++y)
    for (int x = 0; x < KWMG_W; ++x) {
      const uint32_t i = kwmg_index(seg, x, y);
      vga_vram()[i] = s.pixels[static_cast<size_t>(KWMG_W * y + x)];
      if (enh_vtag) enh_vtag[i] = s.tags[static_cast<size_t>(KWMG_W * y + x)];
    }
}

// Writes video memory directly, so neither the clip window nor the driver's write page matters.
void MaskGame::fill(uint16_t seg, uint8_t c, uint8_t t) {
  for (int y = 0; y < KWMG_H; ++y)
    for (int x = 0; x < KWMG_W; ++x) {
      const uint32_t i = kwmg_index(seg, x, y);
      vga_vram()[i] = c;
      if (enh_vtag) enh_vtag[i] = t;
    }
}

}  // namespace kit
