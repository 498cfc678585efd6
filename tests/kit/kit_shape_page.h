// Kit for whole shapes drawn through the real graphics driver: the
// running program of a renderer scene (kit_r3d.h) given the driver block
// and its arrays, the card reset and the driver started in 320 x 200, the
// camera set up again on the driver's clip rectangle; the page the driver
// writes read back, checksummed and written as a PNG with a synthetic
// palette for a person to look at.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/layout.h"
#include "kit/kit_layout.h"
#include "kit/kit_r3d.h"

namespace kit {

class ShapePage {
 public:
  explicit ShapePage(R3dScene& sc);
  ~ShapePage();
  // The 320 x 200 pixels of the page the driver writes, row after row.
  std::vector<uint8_t> pixels() const;
  // FNV-1a of pixels().
  uint32_t checksum() const;
  // Writes the page as <build folder>/shape_pages/<name>.png (colour c as
  // a fixed synthetic RGB); returns the path.
  std::string write_png(const std::string& name) const;

  ShapePage(const ShapePage&) = delete;
  ShapePage& operator=(const ShapePage&) = delete;

 private:
  std::unique_ptr<layout_table> table_;
  std::unique_ptr<UseLayout> use_;
};

}  // namespace kit
