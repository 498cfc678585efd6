// Kit for palettes, pages and the waits of the graphics library: palette
// blocks in DOS memory, whole pages painted and read back by the driver's
// addressing rule (pixel (x, y) of the page at segment s is plane x mod 4
// of video address (s - A000h) x 16 + 80 y + x / 4), and a fake of the
// flight program's input polls that the waits call.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/mem.h"
#include "dos/flight_input.h"
#include "kit/kit_vga.h"

namespace kit {

using Rgb6 = std::array<uint8_t, 3>;

// A 768-byte palette block (a DOS block) of colour(i) for i = 0..255.
far_ptr pal_block(const std::function<Rgb6(int)>& colour);
// The card's DAC entry i.
Rgb6 dac_at(int i);

// Paints a 320 x 200 page on the card (and the model) with pixel(x, y),
// untagged.
void paint_page(VgaModel& m, uint16_t seg, const std::function<uint8_t(int, int)>& pixel);
// The 320 x 200 pixels of a page as the card holds them, row after row.
std::vector<uint8_t> page_pixels(uint16_t seg);
// FNV-1a of a page's pixels, the checksum the page goldens keep.
uint32_t page_checksum(const std::vector<uint8_t>& pixels);
// With VRNH_DUMP_PNG=<folder> in the environment: writes the 320 x 200
// pixels as <folder>/<name>.png through the product's PNG writer (colour c
// as a fixed synthetic RGB, 0 black) and returns the path; else writes
// nothing and returns "".
std::string dump_page_png(const std::string& name, const std::vector<uint8_t>& pixels);
// The same picture written to <folder>/<name>.png whatever the environment
// (the folder is made); returns the path.
std::string save_page_png(const std::string& folder, const std::string& name, const std::vector<uint8_t>& pixels);
// A pixel of test picture p (0-3) that differs between the pictures and
// from row to row.
inline uint8_t row_marker(int x, int y, int picture) { return static_cast<uint8_t>(picture * 64 + (y * 7 + x) % 61 + 1); }

// The flight program's input polls replaced while this lives: key_or_click
// reports `input` once `polls` calls have been made before it (never when
// polls < 0); wait_key_release counts its calls. The hooks found are put
// back at the end.
class FakeFlightInput {
 public:
  FakeFlightInput();
  ~FakeFlightInput();
  int16_t input = 1;
  int polls = -1;
  int key_calls = 0;
  int release_calls = 0;
  FakeFlightInput(const FakeFlightInput&) = delete;
  FakeFlightInput& operator=(const FakeFlightInput&) = delete;

 private:
  flight_input_hooks saved_;
};

}  // namespace kit
