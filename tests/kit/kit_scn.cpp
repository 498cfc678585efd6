/*
 * Replays an SCN code stream into a plain pixel frame and notes how the stream behaved: whether it
 * ended properly, left the frame, and how many bytes it used. The top two bits of a code choose
 * its kind and the low six its count.
 */
#include "kit/kit_scn.h"

namespace kit {

ScnPicture scn_decode(const std::vector<uint8_t>& scn, int w, int h) {
  ScnPicture pic;
  pic.w = w;
  pic.h = h;
  pic.pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  if (scn.empty()) return pic;
  const int offset = scn[0];
  long column = 0, row = 0;
  size_t i = 1;
  // A pixel outside the frame is only flagged, yet the column still advances, so later codes stay
  // in step. The colour wraps at 256: value 10 with offset 250 paints 4.
  auto paint = [&](int value) {
    if (column < 0 || column >= w || row < 0 || row >= h)
      pic.outside = true;
    else
      pic.pixels[static_cast<size_t>(row) * static_cast<size_t>(w) + static_cast<size_t>(column)] =
          static_cast<uint8_t>((value + offset) & 0xFF);
    ++column;
  };
  while (i < scn.size()) {
    const int code = scn[i++];
    const int n = code & 0x3F;
    const int kind = code >> 6;
    if (kind == 2) {  // run: n pixels of the next byte
      if (i >= scn.size()) break;
      const int value = scn[i++];
      for (int k = 0; k < n; ++k) paint(value);
    } else if (kind == 3) {  // literal: n nibbles, high first
      for (int k = 0; k < n; ++k) {
        const size_t at = i + static_cast<size_t>(k / 2);
        const int byte = at < scn.size() ? scn[at] : 0;
        paint(k % 2 == 0 ? byte >> 4 : byte & 15);
      }
      // An odd count uses up its last byte whole: 3 nibbles take 2 bytes.
      i += static_cast<size_t>((n + 1) / 2);
    } else if (kind == 1) {  // skip, or the end
      if (n == 0) {
        pic.ended = true;
        break;
      }
      column += n;
    } else {  // next row
      long back = n;
      // Code 5 followed by byte 2 moves left 5 + 128 = 133. A following 0 is not consumed here and
      // is read as the next code.
      if (i < scn.size() && scn[i] >= 1 && scn[i] <= 63) back += 64L * scn[i++];
      ++row;
      column -= back;
    }
  }
  // A literal cut off by the end of the data pushes i past it, hence the clamp.
  pic.bytes = i < scn.size() ? i : scn.size();
  return pic;
}

}  // namespace kit
