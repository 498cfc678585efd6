/*
 * Runs the renderer's self-test inside a prepared program and turns its pictures back into colour
 * indices. R3dTestGame plants the driver's variables and the palette loader's table entries, the
 * put_ methods write the input files into the program's folder, and run calls the dispatcher and
 * collects output and outcome. The files must be written before run. A test hands the same DAC
 * bytes to put_palette and colours_of so that the indices match.
 */
#include "kit/kit_r3d_selftest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include "core/host/host.h"
#include "core/mem.h"
#include "dos/dev_test.h"
#include "dos/far_heap.h"
#include "dos/vga.h"
#include "gfx/gfx_driver.h"
#include "kit/kit.h"
#include "kit/kit_gfx.h"
#include "kit/kit_gfx_data.h"
#include "kit/kit_vga.h"

namespace kit {

std::array<uint8_t, 768> r3d_test_dac() {
  std::array<uint8_t, 768> dac{};
  for (int i = 0; i < 256; ++i) {
    // Red carries the low six bits of the index and green the top two, which makes each triple
    // unique: 200 gives (8, 3, 55).
    dac[static_cast<size_t>(3 * i)] = static_cast<uint8_t>(i & 0x3F);
    dac[static_cast<size_t>(3 * i + 1)] = static_cast<uint8_t>(i >> 6);
    dac[static_cast<size_t>(3 * i + 2)] = static_cast<uint8_t>(0x3F - (i & 0x3F));
  }
  return dac;
}

std::array<uint8_t, 3> dac_to_rgb(uint8_t r, uint8_t g, uint8_t b) {
  // The division truncates: 63 becomes 255 and 32 becomes 129. colours_of compares exactly, so the
  // rounding here has to match that of the pictures.
  return {static_cast<uint8_t>(r * 255 / 63), static_cast<uint8_t>(g * 255 / 63), static_cast<uint8_t>(b * 255 / 63)};
}

std::vector<int> colours_of(const std::vector<uint8_t>& rgb, const std::array<uint8_t, 768>& dac) {
  std::map<std::array<uint8_t, 3>, int> inverse;
  // Counts down so that, when two entries share a colour, the lowest index is written last and
  // wins.
  for (int i = 255; i >= 0; --i) {
    const auto k = static_cast<size_t>(3 * i);
    inverse[dac_to_rgb(dac[k], dac[k + 1], dac[k + 2])] = i;
  }
  std::vector<int> out;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
    const auto it = inverse.find({rgb[i], rgb[i + 1], rgb[i + 2]});
    out.push_back(it == inverse.end() ? -1 : it->second);
  }
  return out;
}

R3dTestGame::R3dTestGame(int id) {
  game_ = std::make_unique<ShapeGame>(ShapeGameSpec{.id = id});
  // The callback plants through game_, so the game must exist first. Being declared after game_,
  // drv_ is also destroyed before it.
  drv_ = std::make_unique<GfxDriverVars>([this](const std::vector<uint8_t>& room) { return game_->flight().plant(room); });
  // The palette loader's image tables for the adapter the self-test starts.
  ds_wr16(static_cast<uint16_t>(layout_var(G_pal_size_tab) + 2 * ADAPTER_VGA), 768);
  ds_wr16(static_cast<uint16_t>(layout_var(G_pal_tag_tab) + 2 * ADAPTER_VGA), game_->str("PAL:VGA:"));
  ds_wr16(layout_var(G_pal_tag_amg), game_->str("PAL:AMG:"));
}

// This body runs before the members are destroyed, so the driver is reset while the game still
// exists.
R3dTestGame::~R3dTestGame() { gfx_driver_reset(); }

void R3dTestGame::put_table(const std::string& name, const std::vector<ShapeDef>& shapes) const {
  game_->put_table(name + ".TBL", shape_table(shapes));
}

void R3dTestGame::put_palette(const std::string& name, const std::array<uint8_t, 768>& dac) const {
  game_->put_file(name, pal_file(Bytes(dac.begin(), dac.end()), {}));
}

void R3dTestGame::put_shades(const Bytes& bytes) const { game_->put_file("SHADES.DAT", bytes); }

R3dTestRun R3dTestGame::run(std::optional<uint32_t> dos_room) {
  setenv_for_test("VRNH_TEST", "shapes");
  R3dTestRun r;
  std::vector<far_ptr> taken;
  StdoutCapture out;
  try {
    const Stop s = game_->run([&taken, dos_room] {
      // Every free block larger than the room, taken down to it (16 bytes
      // of each remainder go to the arena's own header).
      for (uint32_t big = dos_alloc(DOS_ALLOC_QUERY, 0, 0); dos_room && big > *dos_room;
           big = dos_alloc(DOS_ALLOC_QUERY, 0, 0)) {
        // With a room of 1000h and a block of 5000h, keep is 1010h and 3FF0h bytes are taken; the
        // header uses 16 of the rest, leaving 1000h. A room under 16, or a block no larger than
        // keep, has the block taken whole.
        const uint32_t keep = *dos_room >= 16 ? *dos_room + 16 : 0;
        const far_ptr p = dos_alloc(big > keep ? big - keep : big, 0, 0);
        if (p == 0) throw std::logic_error("R3dTestGame: cannot take DOS memory");
        taken.push_back(p);
      }
      dev_test_dispatch();
    });
    r.fatal = s.fatal;
  } catch (const Exit& e) {
    // Reached when the dispatcher ends the process, which arrives here as an exception; status
    // stays -1 when it returns normally.
    r.status = e.status;
    r.exited = true;
    // host_exit shut the host down: the folder again, for what follows.
    host_init_files(dir().c_str());
  }
  r.out = out.text();
  // The list lives outside the try block, so the blocks are given back after a normal return and
  // after an Exit alike.
  for (const far_ptr p : taken) dos_free(p);
  return r;
}

}  // namespace kit
