// Composition of the shown page into the host frame: the host's frame source.
//
// In mode 13h row r (0-199) of the picture begins at video address
// A = start + r * pitch (16-bit wrap; pitch = 2 x CRTC 13h) and its pixel x
// is plane (x + pan) & 3 of address A + (x + pan) / 4. With the byte of plane
// p at address a stored at a * 4 + p, that is the byte A * 4 + pan + x: each
// row is 320 consecutive bytes of video memory, wrapping at its end.
#include <cstring>

#include "dos/vga.h"
#include "dos/vga_card.h"
#include "dos/vga_test.h"
#include "enhanced/enhanced.h"

namespace {

constexpr int W = 320;
constexpr int H = 200;
constexpr uint32_t PIXELS = W * H;
constexpr uint16_t SEG_VGA = 0xA000;

uint32_t g_frame[PIXELS];  // 00RRGGBBh
uint8_t g_tags[PIXELS];
uint32_t g_last[PIXELS];
uint32_t g_palette[256];
vga_enh_compose_fn g_enh_compose = enh_compose;

uint32_t widen(uint8_t c) { return uint32_t{c} << 2 | uint32_t{c} >> 4; }

void build_palette() {
  for (int i = 0; i < 256; ++i) {
    const uint8_t* e = g_vga.dac[i];
    g_palette[i] = widen(e[0]) << 16 | widen(e[1]) << 8 | widen(e[2]);
  }
}

void build_mode13(const uint8_t* vtag) {
  const uint16_t start = vga_start();
  const uint32_t pan = (g_vga.attr[VGA_ATTR_PAN] >> 1) & 3;
  const uint32_t pitch = 2u * g_vga.crtc[VGA_CRTC_OFFSET];
  for (uint32_t r = 0; r < H; ++r) {
    const uint32_t a = (start + r * pitch) & 0xFFFF;
    const uint32_t from = a * 4 + pan;
    uint32_t* out = g_frame + r * W;
    const uint8_t* v = g_vga.vram;
    if (from + W <= VGA_VRAM_BYTES) {
      for (uint32_t x = 0; x < W; ++x) out[x] = g_palette[v[from + x]];
      if (vtag) std::memcpy(g_tags + r * W, vtag + from, W);
    } else {
      for (uint32_t x = 0; x < W; ++x) {
        const uint32_t i = (from + x) & (VGA_VRAM_BYTES - 1);
        out[x] = g_palette[v[i]];
        if (vtag) g_tags[r * W + x] = vtag[i];
      }
    }
  }
}

}  // namespace

bool compose(uint32_t* dest) {
  build_palette();
  const uint8_t* vtag = enh_vtag;
  if (vtag) std::memset(g_tags, 0, sizeof g_tags);
  if (g_vga.mode == VGA_MODE_13H)
    build_mode13(vtag);
  else
    std::memset(g_frame, 0, sizeof g_frame);  // text modes are not shown

  const bool changed = g_vga.dirty || std::memcmp(g_frame, g_last, sizeof g_frame) != 0;
  if (changed) {
    g_vga.dirty = false;
    std::memcpy(g_last, g_frame, sizeof g_frame);
  }
  if (!enh_enabled()) {
    if (changed) std::memcpy(dest, g_frame, sizeof g_frame);
    return changed;
  }
  const uint16_t page = g_vga.mode == VGA_MODE_13H ? static_cast<uint16_t>(SEG_VGA + vga_start() / 16) : uint16_t{0};
  return g_enh_compose(g_frame, g_tags, g_palette, page, changed ? 1 : 0, dest) != 0;
}

void vga_compose_reset() { std::memset(g_last, 0, sizeof g_last); }

void vga_test_set_enh_compose(vga_enh_compose_fn fn) { g_enh_compose = fn ? fn : enh_compose; }
