// Kit for whole shapes drawn through the real graphics driver: the
// running program of a renderer scene (kit_r3d.h) given the driver block
// and its arrays, the bitmap library's scaling tables, the rotated-sprite
// routine at its code pointer (as the program's data image brings it), the
// card reset and the driver started in 320 x 200, the camera set up again
// on the driver's clip rectangle; the page the driver writes read back,
// checksummed and, for a person to look at, written as a PNG with a
// synthetic palette when VRNH_DUMP_PNG names a folder.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/kit_r3d.h"

namespace kit {

class GfxDriverVars;

class ShapePage {
 public:
  explicit ShapePage(R3dScene& sc);
  ~ShapePage();
  // The 320 x 200 pixels of the page the driver writes, row after row.
  std::vector<uint8_t> pixels() const;
  // FNV-1a of pixels().
  uint32_t checksum() const;
  // Pixel (x, y) of pixels().
  uint8_t at(int x, int y) const;
  // With VRNH_DUMP_PNG=<folder> in the environment: writes the page as
  // <folder>/<name>.png through the product's PNG writer (colour c as a
  // fixed synthetic RGB) and returns the path; else writes nothing and
  // returns "".
  std::string dump_png(const std::string& name) const;

  ShapePage(const ShapePage&) = delete;
  ShapePage& operator=(const ShapePage&) = delete;

 private:
  std::unique_ptr<GfxDriverVars> drv_;
};

}  // namespace kit
