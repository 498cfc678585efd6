// An independent reader of IFF ILBM pictures (uncompressed, any number of
// bit-planes): the header, the colour map and every pixel's index, decoded
// bit by bit from the interleaved planes. It checks structure only and
// throws std::runtime_error on anything malformed. The screenshot tests and
// the end-to-end run compare its pixels with the page and the DAC.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kit {

struct Ilbm {
  int width = 0, height = 0, planes = 0;
  int x_origin = 0, y_origin = 0, page_width = 0, page_height = 0;
  int masking = 0, compression = 0, transparent = 0, x_aspect = 0, y_aspect = 0;
  std::vector<std::array<uint8_t, 3>> colours;  // the CMAP entries as stored (8-bit)
  std::vector<uint8_t> indices;                 // width x height, row after row
  std::vector<std::string> chunk_order;         // the chunk identifiers in file order
  uint32_t form_size = 0;                       // as stored after FORM
  uint8_t index(int x, int y) const { return indices[static_cast<size_t>(y) * width + x]; }
};

// Reads a whole file's bytes; only compression 0 is accepted.
Ilbm ilbm_read(const std::string& file_bytes);

}  // namespace kit
