// Fuzz target: SCN sprites. Selector bit 0 clear: the input's bytes are the
// codes of an SCN frame, drawn by gfx_sprite_scn with the flags, place and
// size the next bytes give, clipped (the clip rectangle always cuts it):
// the draw ends, writes no DOS memory but its temporary block below the
// software stack, and paints only inside the clip rectangle of the write
// page. The codes are followed by end codes, or (bit 2 of the flags byte)
// by zeros for the whole 64 KiB of codes a frame may read: next-row codes
// up to that limit, milliseconds of drawing, so asked for, not the rule.
// Bit 0 set: the bytes are raw frames (count, widths up to 600,
// heights up to 3, pixels repeated from the input) encoded by bmp_to_scn: every
// frame it converts reads back through the kit's SCN reader as the frame's
// pixels (values taken within 16 of the colour offset), its data inside
// the set's block; a set it leaves alone keeps its pixels.
#include <cstring>
#include <string>
#include <vector>

#include "common.h"
#include "program.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/far_heap.h"
#include "dos/near_heap.h"
#include "dos/scn_encode.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_sprite.h"
#include "gfx_stubs.h"
#include "kit/kit_gfx_data.h"
#include "kit/kit_scn.h"

uint16_t safe_malloc(uint16_t n) { return n == 0xFFFF ? 0 : rtl_malloc(n); }
uint16_t lib_realloc(uint16_t n) { return rtl_malloc(n); }
void gfx_ega_restore() {}

namespace {

constexpr uint16_t DGROUP = FUZZ_DGROUP;
constexpr uint16_t GFX_AT = 0x4000;
constexpr uint16_t COLS_AT = 0x5000;
constexpr uint16_t ROWS_AT = 0x5600;
constexpr uint16_t SHIFT_AT = 0x5A00;
constexpr uint16_t HEAP_AT = 0x8000;

void enter() {
  fuzz_enter_program([](layout_table& t) {
    for (const auto& [index, off] : kit::gfx_var_places(GFX_AT)) layout_set_var(t, index, off);
    layout_set_var(t, G_scale_cols, COLS_AT);
    layout_set_var(t, G_scale_rows, ROWS_AT);
    layout_set_var(t, G_adapter_pix_shift, SHIFT_AT);
  });
  ds_wr16(HEAP_BRK_OFF, HEAP_AT);
  gfx_stub_init();
}

// A set of frames in one DOS block, as the loaders leave it.
uint16_t make_set(const std::vector<std::vector<uint8_t>>& px, const std::vector<int>& w, const std::vector<int>& h,
                  int16_t type) {
  const auto n = static_cast<uint16_t>(px.size());
  const uint16_t list = rtl_calloc(static_cast<uint16_t>(n + 1), 2);
  const uint16_t hdrs = rtl_calloc(n, 10);
  uint32_t total = 0;
  for (const auto& p : px) total += static_cast<uint32_t>(p.size());
  const far_ptr block = dos_alloc(total ? total : 1, 0, 0);
  fuzz_check(list && hdrs && block, "room for the set");
  uint32_t lin = far_lin(block);
  for (uint16_t i = 0; i < n; ++i) {
    const auto hd = static_cast<uint16_t>(hdrs + 10 * i);
    ds_wr16(static_cast<uint16_t>(list + 2 * i), hd);
    ds_wr16(hd, static_cast<uint16_t>(lin >> 4));
    ds_wr16(static_cast<uint16_t>(hd + 2), static_cast<uint16_t>(lin & 15));
    ds_wr16(static_cast<uint16_t>(hd + 4), static_cast<uint16_t>(type));
    ds_wr16(static_cast<uint16_t>(hd + 6), static_cast<uint16_t>(w[i]));
    ds_wr16(static_cast<uint16_t>(hd + 8), static_cast<uint16_t>(h[i]));
    const auto bytes = static_cast<uint32_t>(px[i].size());
    if (bytes != 0) std::memcpy(mem_range(lin, bytes), px[i].data(), bytes);
    lin += bytes;
  }
  return list;
}

void draw_codes(const uint8_t* d, size_t n) {
  if (n < 8) return;
  const uint16_t flags = d[0] & 3;
  const int w = d[1] % 200, h = d[2] % 100;
  const int cx1 = 20 + d[3] % 100, cy1 = d[4] % 100, cx2 = cx1 + d[5] % 150, cy2 = cy1 + d[6] % 100;
  const int x = cx1 - 1 - d[7] % 64, y = cy1 + (d[3] >> 4) - 8;
  drv_wr8(DRV_CLIP_ON, 1);
  drv_wr16(DRV_CLIP_X1, static_cast<uint16_t>(cx1));
  drv_wr16(DRV_CLIP_Y1, static_cast<uint16_t>(cy1));
  drv_wr16(DRV_CLIP_X2, static_cast<uint16_t>(cx2));
  drv_wr16(DRV_CLIP_Y2, static_cast<uint16_t>(cy2));
  // Past the input's codes: end codes (a literal's 32 bytes of pixels, then
  // an end code), or zeros as far as a frame reads.
  std::vector<uint8_t> codes(d + 8, d + n);
  if (d[0] & 4)
    codes.resize(codes.size() + SCN_MAX_CODES + 64, 0);
  else
    codes.resize(codes.size() + 40, 0x40);
  const uint16_t set = make_set({codes}, {w}, {h}, -2);
  static std::vector<uint8_t> before(VGA_WINDOW_LO);
  std::memcpy(before.data(), mem, VGA_WINDOW_LO);
  const uint16_t sp = dg_sp;
  gfx_sprite_scn(ds_rd16(set), static_cast<int16_t>(x), static_cast<int16_t>(y), flags);
  fuzz_check(dg_sp == sp, "the temporary block is released");
  const uint32_t temp_lo = seg_lin(DGROUP, static_cast<uint16_t>(sp - SCN_TEMP_BYTES));
  const uint32_t temp_hi = seg_lin(DGROUP, 0) + (sp == 0 ? 0x10000u : sp);
  fuzz_each_change(mem, before.data(), VGA_WINDOW_LO, [&](uint32_t a) {
    fuzz_check(a >= temp_lo && a < temp_hi, "nothing written but the temporary block");
  });
  // The video memory starts cleared: every byte set is a pixel drawn.
  static const std::vector<uint8_t> cleared(VGA_VRAM_BYTES);
  fuzz_each_change(gfxstub::vram, cleared.data(), VGA_VRAM_BYTES, [&](uint32_t a) {
    const uint32_t addr = a / 4;
    fuzz_check(addr >= 0x4000 && addr < 0x4000 + 80 * 200, "pixels on the write page");
    const int px = static_cast<int>((addr - 0x4000) % 80 * 4 + a % 4), py = static_cast<int>((addr - 0x4000) / 80);
    fuzz_check(px >= cx1 && px <= cx2 && py >= cy1 && py <= cy2, "pixels inside the clip rectangle");
  });
}

void encode_frames(const uint8_t* d, size_t n) {
  if (n < 4) return;
  const int count = 1 + d[0] % 4;
  drv_wr8(DRV_DAC_FLAG, d[1] & 1);
  ds_wr16(layout_var(G_scn_run_min), static_cast<uint16_t>(d[1] >> 1) % 8);
  std::vector<std::vector<uint8_t>> px;
  std::vector<int> w, h;
  size_t k = 2;
  for (int i = 0; i < count; ++i) {
    const int fw = (d[k % n] | (d[(k + 1) % n] & 3) << 8) % 601, fh = d[(k + 2) % n] % 4;
    k += 3;
    std::vector<uint8_t> p(static_cast<size_t>(fw) * static_cast<size_t>(fh));
    for (auto& b : p) b = d[k++ % n];
    px.push_back(p);
    w.push_back(fw);
    h.push_back(fh);
  }
  const uint16_t set = make_set(px, w, h, 0);
  const uint16_t first = ds_rd16(set);
  const uint32_t dos_before = dos_alloc(DOS_ALLOC_QUERY, 0, 0);
  bmp_to_scn(set, 16);
  const bool converted = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(first + 4))) == -2;
  const uint16_t block_seg = ds_rd16(first);
  const uint32_t block_lo = seg_lin(block_seg, 0);
  const uint32_t block_hi = block_lo + 16u * lin_rd16(seg_lin(static_cast<uint16_t>(block_seg - 1), 0) + MCB_SIZE);
  for (int i = 0; i < count; ++i) {
    const auto hd = ds_rd16(static_cast<uint16_t>(set + 2 * i));
    const uint32_t lin = seg_lin(ds_rd16(hd), ds_rd16(static_cast<uint16_t>(hd + 2)));
    if (!converted) {
      fuzz_check(dos_alloc(DOS_ALLOC_QUERY, 0, 0) == dos_before, "a set left alone takes no DOS memory");
      fuzz_check(static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(hd + 4))) == 0, "all frames stay raw");
      for (size_t j = 0; j < px[i].size(); ++j) fuzz_check(lin_rd8(lin + static_cast<uint32_t>(j)) == px[i][j], "raw pixels kept");
      continue;
    }
    fuzz_check(w[i] <= SCN_MAX_WIDTH, "frames wider than 511 are not converted");
    fuzz_check(lin >= block_lo && lin < block_hi, "SCN data inside the set's block");
    std::vector<uint8_t> scn(block_hi - lin);
    for (size_t j = 0; j < scn.size(); ++j) scn[j] = lin_rd8(lin + static_cast<uint32_t>(j));
    const kit::ScnPicture pic = kit::scn_decode(scn, w[i], h[i]);
    fuzz_check(pic.ended && !pic.outside, "the SCN data ends inside the frame");
    const uint8_t b = scn[0];
    for (size_t j = 0; j < px[i].size(); ++j) {
      const uint8_t p = px[i][j];
      const uint8_t want = p == 0 ? 0 : static_cast<uint8_t>(b + ((p - b) & 15));
      fuzz_check(pic.pixels[j] == want, "the frame reads back");
    }
  }
}

void write_seeds(const std::string& dir) {
  const std::string codes = std::string("\x02\x06\x04\x30\x00\x40\x30\x02", 8) +
                            std::string("\x05\x41\xC2\x00\x00\xC1\x20\x00\x40", 9);
  fuzz_write_seed(dir, "codes", std::string(1, '\0'), codes);
  fuzz_write_seed(dir, "codes_zeros", std::string(1, '\0'), "\x06" + codes.substr(1, 13));
  fuzz_write_seed(dir, "frames", std::string(1, '\1'), std::string("\x02\x07\x20\x00\x06\x05\x00\x05\x00\x07\x00\x09", 12));
}

}  // namespace

void fuzz_write_seeds(const std::string& dir) { write_seeds(dir); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  enter();
  if (data[0] & 1)
    encode_frames(data + 1, size - 1);
  else
    draw_codes(data + 1, size - 1);
  return 0;
}
