/*
 * Builds palettes and pages in the emulated card's memory, reads them back, and scripts the input
 * polls that waiting code makes. Painting and reading share one address calculation, so
 * page_pixels returns what paint_page stored for the same segment. The pixel vectors then go to
 * the checksum or to a PNG file. The input fake is separate: its hooks reach the living object
 * through a global pointer, so one may live at a time.
 */
#include "kit/kit_pages.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "dos/far_heap.h"
#include "dos/vga.h"

namespace kit {

// The caller owns the returned block. Entry i fills bytes 3i to 3i + 2.
far_ptr pal_block(const std::function<Rgb6(int)>& colour) {
  const far_ptr p = dos_alloc(768, 0, 0);
  if (!p) throw std::runtime_error("pal_block: no DOS memory");
  for (int i = 0; i < 256; ++i) {
    const Rgb6 c = colour(i);
    for (int k = 0; k < 3; ++k) lin_wr8(far_lin(p) + static_cast<uint32_t>(3 * i + k), c[static_cast<size_t>(k)]);
  }
  return p;
}

Rgb6 dac_at(int i) {
  Rgb6 c{};
  vga_dac_get(static_cast<uint8_t>(i), &c[0], &c[1], &c[2]);
  return c;
}

namespace {

// The four planes are interleaved in the array, four entries to a video address. At segment A000h,
// pixel (5, 2) has address 160 + 1 = 161 and plane 1, so index 645.
uint32_t vram_index(uint16_t seg, int x, int y) {
  const uint32_t a = (uint32_t{seg} - 0xA000u) * 16u + 80u * static_cast<uint32_t>(y) + static_cast<uint32_t>(x / 4);
  return a * 4 + static_cast<uint32_t>(x % 4);
}

}  // namespace

void paint_page(VgaModel& m, uint16_t seg, const std::function<uint8_t(int, int)>& pixel) {
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      const uint8_t c = pixel(x, y);
      // Card and model get the same pixel, so a later comparison of the two starts from equal
      // pages.
      vga_vram()[vram_index(seg, x, y)] = c;
      model_put(m, seg, x, y, c, 0);
    }
}

std::vector<uint8_t> page_pixels(uint16_t seg) {
  std::vector<uint8_t> out(320 * 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) out[static_cast<size_t>(y * 320 + x)] = vga_vram()[vram_index(seg, x, y)];
  return out;
}

namespace {

FakeFlightInput* g_fake = nullptr;

int16_t fake_key_or_click() {
  FakeFlightInput& f = *g_fake;
  const int before = f.key_calls++;
  // The count is compared as it was before this call: with polls = 2 the first two calls return 0
  // and the third and later ones return input.
  return f.polls >= 0 && before >= f.polls ? f.input : 0;
}

void fake_wait_key_release() { ++g_fake->release_calls; }

}  // namespace

FakeFlightInput::FakeFlightInput() {
  g_fake = this;
  saved_ = flight_input_set({fake_key_or_click, fake_wait_key_release});
}

FakeFlightInput::~FakeFlightInput() {
  flight_input_set(saved_);
  g_fake = nullptr;
}

uint32_t page_checksum(const std::vector<uint8_t>& pixels) {
  uint32_t h = 2166136261u;
  for (const uint8_t b : pixels) h = (h ^ b) * 16777619u;
  return h;
}

std::string dump_page_png(const std::string& name, const std::vector<uint8_t>& pixels) {
  const char* env = std::getenv("VRNH_DUMP_PNG");
  if (env == nullptr || *env == 0) return "";
  return save_page_png(env, name, pixels);
}

std::string save_page_png(const std::string& folder, const std::string& name, const std::vector<uint8_t>& pixels) {
  const std::filesystem::path dir = folder;
  std::filesystem::create_directories(dir);
  std::vector<uint32_t> frame;
  // Each channel wraps at 256, which spreads neighbouring colours apart: colour 5 gives red 305 -
  // 256 = 49, green 565 - 512 = 53 and blue 275 - 256 = 19.
  for (const uint8_t c : pixels)
    frame.push_back(c == 0 ? 0
                           : (uint32_t{static_cast<uint8_t>(c * 53 + 40)} << 16) |
                                 (uint32_t{static_cast<uint8_t>(c * 97 + 80)} << 8) | static_cast<uint8_t>(c * 31 + 120));
  const std::string path = (dir / (name + ".png")).string();
  if (!golden_write(path, frame)) throw std::runtime_error("dump_page_png: cannot write " + path);
  return path;
}

}  // namespace kit
