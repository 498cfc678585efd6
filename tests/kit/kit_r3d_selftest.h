// Kit for the renderer's self-test ("shapes"): a flight program (or the
// intro or mission shell) with shape-table files, the graphics driver's
// block in place and the VGA card reset so that the self-test starts the
// driver itself; writers of its input files ("<name>.TBL" shape tables, a
// palette resource, SHADES.DAT); a run through the real self-test
// dispatcher that gives the exit status and what was printed; and the
// inverse of the colour map that the pictures go through.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/layout.h"
#include "kit/kit_gfx.h"
#include "kit/kit_layout.h"
#include "kit/kit_shape_table.h"

namespace kit {

// A palette of 256 distinct 6-bit DAC triples: colour i is (i & 3Fh,
// i >> 6, 3Fh - (i & 3Fh)).
std::array<uint8_t, 768> r3d_test_dac();
// The picture colour that a 6-bit DAC triple becomes: v x 255 / 63.
std::array<uint8_t, 3> dac_to_rgb(uint8_t r, uint8_t g, uint8_t b);

struct R3dTestRun {
  int status = -1;      // the dispatcher's exit status
  bool exited = false;  // the dispatcher ended the process
  std::string out;      // standard output
  std::string fatal;    // host_fatal's message, "" when none
};

class R3dTestGame {
 public:
  explicit R3dTestGame(int id = PROG_KV);
  ~R3dTestGame();
  ShapeGame& game() { return *game_; }
  std::string dir() { return game_->flight().dir().str(); }
  // "<name>.TBL": a chunk file holding the table under the loader's tag.
  void put_table(const std::string& name, const std::vector<ShapeDef>& shapes) const;
  // A palette resource of the 768 DAC bytes.
  void put_palette(const std::string& name, const std::array<uint8_t, 768>& dac) const;
  // SHADES.DAT (its bytes as given).
  void put_shades(const Bytes& bytes) const;
  // Runs the self-test dispatcher inside the running program with
  // VRNH_TEST "shapes"; with dos_room, the program's free DOS memory is
  // first taken down to blocks of at most that many bytes (the blocks
  // taken are given back afterwards).
  R3dTestRun run(std::optional<uint32_t> dos_room = std::nullopt);

  R3dTestGame(const R3dTestGame&) = delete;
  R3dTestGame& operator=(const R3dTestGame&) = delete;

 private:
  std::unique_ptr<ShapeGame> game_;
  std::unique_ptr<GfxDriverVars> drv_;
};

// RGB picture pixels back to colour indices through a colour map of
// distinct triples; -1 for a pixel that is no colour of the map.
std::vector<int> colours_of(const std::vector<uint8_t>& rgb, const std::array<uint8_t, 768>& dac);

}  // namespace kit
