#include "kit/kit_shape_page.h"

#include <filesystem>
#include <stdexcept>

#include "core/mem.h"
#include "dos/vga.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_gfx.h"
#include "kit/kit_gfx_data.h"
#include "kit/kit_vga.h"
#include "world/r3d_camera.h"

namespace kit {

ShapePage::ShapePage(R3dScene& sc) {
  table_ = std::make_unique<layout_table>(*prog_layout);
  const std::vector<uint8_t> room(GFX_VAR_PLACES_BYTES, 0);
  const uint16_t at = sc.game().flight().plant(room);
  for (const auto& [index, off] : gfx_var_places(at)) layout_set_var(*table_, index, off);
  use_ = std::make_unique<UseLayout>(table_.get());
  vga_init();
  gfx_driver_reset();
  ds_wr8(layout_var(G_gfx_bios_mode), 0xFF);
  set_blk8(DRV_HW_PRESENT, 1);
  if (gfx_init(ADAPTER_VGA) != ADAPTER_VGA) throw std::runtime_error("ShapePage: gfx_init failed");
  ds_wr8(layout_var(G_drv_dac_flag), 1);
  cam_begin_frame(sc.view());
}

ShapePage::~ShapePage() { gfx_driver_reset(); }

std::vector<uint8_t> ShapePage::pixels() const {
  const uint16_t seg = blk16(DRV_PAGE_WRITE);
  std::vector<uint8_t> out(320 * 200);
  const uint8_t* v = vga_vram();
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      const uint32_t a = static_cast<uint32_t>((seg - 0xA000) * 16 + 80 * y + x / 4);
      out[static_cast<size_t>(y * 320 + x)] = v[a * 4 + static_cast<uint32_t>(x % 4)];
    }
  return out;
}

uint32_t ShapePage::checksum() const {
  uint32_t h = 2166136261u;
  for (const uint8_t b : pixels()) h = (h ^ b) * 16777619u;
  return h;
}

std::string ShapePage::write_png(const std::string& name) const {
  const std::filesystem::path dir = std::filesystem::current_path() / "shape_pages";
  std::filesystem::create_directories(dir);
  std::vector<uint32_t> frame;
  for (const uint8_t c : pixels())
    frame.push_back(c == 0 ? 0 : (uint32_t{static_cast<uint8_t>(c * 53 + 40)} << 16) | (uint32_t{static_cast<uint8_t>(c * 97 + 80)} << 8) | static_cast<uint8_t>(c * 31 + 120));
  const std::string path = (dir / (name + ".png")).string();
  if (!golden_write(path, frame)) throw std::runtime_error("ShapePage: cannot write " + path);
  return path;
}

}  // namespace kit
