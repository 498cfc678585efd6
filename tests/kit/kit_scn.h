// An SCN reader of the kit's own, written from the format alone (colour
// offset byte, then run, literal, skip and row codes up to the end code),
// for checking what the encoder writes. Plain code: the fuzz targets and
// the benchmarks use it too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kit {

// The frame an SCN code stream paints, w x h, 0 where nothing is painted.
struct ScnPicture {
  int w = 0, h = 0;
  std::vector<uint8_t> pixels;
  bool ended = false;    // the end code was reached within the data
  bool outside = false;  // a pixel or a run fell outside the frame
  size_t bytes = 0;      // bytes read, the colour offset and the end code included
};
// Decodes from the first byte (the colour offset) up to the end code or
// the end of the data. Runs and literals paint from the current column
// rightwards; a skip moves right; a row code moves down one row and left by
// its six bits, and by 64 x the next byte when that byte is 1..63.
ScnPicture scn_decode(const std::vector<uint8_t>& scn, int w, int h);

}  // namespace kit
