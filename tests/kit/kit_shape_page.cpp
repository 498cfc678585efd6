#include "kit/kit_shape_page.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/near_heap.h"
#include "dos/vga.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_sprite.h"
#include "kit/kit_dev.h"
#include "kit/kit_gfx.h"
#include "kit/kit_gfx_data.h"
#include "kit/kit_pages.h"
#include "kit/kit_synth.h"
#include "kit/kit_vga.h"
#include "world/r3d_camera.h"

namespace kit {

ShapePage::ShapePage(R3dScene& sc) {
  SynthFlight& f = sc.game().flight();
  // The rotated sprite's tables: a column and a row table, the adapter's
  // pixel shifts (0: a pixel a byte).
  drv_ = std::make_unique<GfxDriverVars>([&f](const std::vector<uint8_t>& room) { return f.plant(room); }, 1,
                                         [](layout_table& t) {
                                           layout_set_var(t, G_scale_cols, rtl_calloc(640, 2));
                                           layout_set_var(t, G_scale_rows, rtl_calloc(400, 2));
                                           layout_set_var(t, G_adapter_pix_shift, rtl_calloc(8, 2));
                                         });
  register_shared_for(*prog_layout, prog_current_id(), F_gfx_sprite_rotated, codeptr_thunk<gfx_sprite_rotated>);
  ds_wr32(layout_var(G_rot_fn), codeptr_far_shared(F_gfx_sprite_rotated));
  if (gfx_init(ADAPTER_VGA) != ADAPTER_VGA) throw std::runtime_error("ShapePage: gfx_init failed");
  ds_wr8(layout_var(G_drv_dac_flag), 1);
  cam_begin_frame(sc.view());
}

ShapePage::~ShapePage() { gfx_driver_reset(); }

std::vector<uint8_t> ShapePage::pixels() const {
  std::vector<uint8_t> out(320 * 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) out[static_cast<size_t>(y * 320 + x)] = at(x, y);
  return out;
}

uint32_t ShapePage::checksum() const { return page_checksum(pixels()); }

// One pixel of the write page, read where it lies (unchained VGA memory:
// plane x % 4): a test looking at every pixel in turn reads the page once.
uint8_t ShapePage::at(int x, int y) const {
  const uint16_t seg = blk16(DRV_PAGE_WRITE);
  const auto a = static_cast<uint32_t>((seg - 0xA000) * 16 + 80 * y + x / 4);
  return vga_vram()[a * 4 + static_cast<uint32_t>(x % 4)];
}

std::string ShapePage::dump_png(const std::string& name) const { return dump_page_png(name, pixels()); }

}  // namespace kit
