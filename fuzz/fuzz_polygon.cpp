// Fuzz target: polygons, rectangles and lines of arbitrary vertices, clip
// rectangles and fill settings. The input is read as 16-bit words: the
// settings word (bits 0-4 vertex count 0-31, bit 5 fill on, bit 6 clip on,
// bit 7 row shift, bit 8 equal fill and draw colours, bit 9 a second fill
// colour, bits 10-11 both set: far coordinates), the clip edges x1, y1, x2,
// y2, then x and y of each vertex, and up to 8 words left become 2
// rectangles and 2 lines (words past those are not read).
//
// The drawing costs a pixel at a time (some 30 nanoseconds each in the
// sanitizer build), and a polygon, rectangle or line of far coordinates
// fills or plots up to 204 rows of 32,767 pixels or 65,536 points: a
// second or more for one input. The far coordinates, the whole 16-bit
// words (the sums that wrap at 16 bits, the widest slopes), are kept for
// the inputs that ask for them, and these draw on a page past the video
// window: the driver computes every span and point as on any page and
// drops each write at its window check. Every other input takes each word
// after the clip edges as its low 11 bits sign-extended, -1024 to 1023:
// the screen and as much again on every side, drawn on the usual page, so
// every clip case, every edge and line octant, spans wider than the
// screen and rows outside it are drawn into video memory at a few
// milliseconds at most. The clip edges are always the whole words.
//
// A rectangle is drawn from its own 4 words on the driver state the
// polygon left, and so is a line: a third pair would reach nothing the
// first two cannot, and a long input of many pairs cost hundreds of
// milliseconds.
//
// Nothing may be written outside the span buffer, the polygon arrays and
// work record and the clip rows (halved and doubled under the row shift),
// and no stage may hold more than 20 vertices.
//
// With VRNH_FUZZ_SEEDS=DIR in the environment the target writes a few
// inputs into DIR as a starting corpus and ends.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common.h"
#include "program.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/far_heap.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_prim.h"
#include "gfx_stubs.h"
#include "kit/kit_gfx_data.h"

namespace {

constexpr uint16_t DGROUP = FUZZ_DGROUP;
constexpr uint16_t GFX_AT = 0x4000;
constexpr uint16_t XS_AT = 0x6000;
constexpr uint16_t YS_AT = 0x6100;
constexpr int MAX_PAIRS = 2;  // rectangles and lines an input draws
// The page far coordinates draw on: past the video window, where the
// driver computes every span and point and drops the writes.
constexpr uint16_t FAR_PAGE = VID_SEG_HI + 1;

// The span buffer is sized as the driver sizes it: doubled under the row
// shift.
uint32_t span_bytes() { return uint32_t{SPAN_BUF_BYTES} << drv_rd8(DRV_YSHIFT); }

void enter(bool yshift) {
  fuzz_enter_program([](layout_table& t) {
    for (const auto& [index, off] : kit::gfx_var_places(GFX_AT)) layout_set_var(t, index, off);
  });
  gfx_stub_init();
  drv_wr8(DRV_YSHIFT, yshift ? 1 : 0);
  const far_ptr span = dos_alloc(span_bytes(), 0, 0);
  fuzz_check(span != 0, "span buffer");
  drv_wr16(DRV_SPAN_SEG, static_cast<uint16_t>(far_seg(span) + 1));
}

// Where writes are allowed: the span buffer block, the polygon part of the
// driver block, the work record, the clip rows.
bool allowed(uint32_t lin) {
  const uint32_t span = seg_lin(static_cast<uint16_t>(drv_rd16(DRV_SPAN_SEG) - 1), 0);
  if (lin >= span && lin < span + span_bytes()) return true;
  const uint32_t rec = seg_lin(DGROUP, drv_rec());
  if (lin >= rec + DRV_POLY_X && lin < rec + DRV_PAL_SLOT) return true;
  if (lin >= rec + DRV_CLIP_Y1 && lin < rec + DRV_CLIP_Y2 + 2) return true;
  const uint32_t ps = seg_lin(DGROUP, layout_var(G_poly_scratch));
  return lin >= ps && lin < ps + POLY_SCRATCH_BYTES;
}

void write_seeds(const std::string& dir) {
  auto words = [](std::vector<uint16_t> w) {
    std::string s;
    for (uint16_t v : w) {
      s.push_back(static_cast<char>(v));
      s.push_back(static_cast<char>(v >> 8));
    }
    return s;
  };
  fuzz_write_seed(dir, "triangle", "", words({0x0023, 0, 0, 319, 199, 0, 0, 10, 0, 0, 10}));
  fuzz_write_seed(dir, "clipped", "", words({0x0264, 20, 20, 100, 90, 0, 0, 150, 10, 120, 150, 5, 60}));
  fuzz_write_seed(dir, "equal", "", words({0x0123, 0, 0, 319, 199, 0, 4, 2, 0, 4, 2, 5, 5, 300, 250}));
  fuzz_write_seed(dir, "shift_rect", "", words({0x01A3, 0, 0, 319, 199, 0, 0, 10, 0, 0, 10, 5, 5, 300, 250}));
  fuzz_write_seed(dir, "shift", "", words({0x00C5, 0, 0, 319, 199, 10, 30, 30, 10, 5, 5, 10, 20, 40, 40}));
  fuzz_write_seed(dir, "far", "",
                  words({0x0C63, 0, 0, 319, 199, 0xEC78, 10, 6000, 150, 100, 0xFFEC, 0x8000, 20, 300, 0x7FFF}));
}

}  // namespace

void fuzz_write_seeds(const std::string& dir) { write_seeds(dir); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 10) return 0;
  std::vector<int16_t> w(size / 2);
  for (size_t i = 0; i < w.size(); ++i) w[i] = static_cast<int16_t>(data[2 * i] | data[2 * i + 1] << 8);
  const auto set = static_cast<uint16_t>(w[0]);
  const bool far = (set & 0xC00) == 0xC00;
  if (!far)
    for (size_t i = 5; i < w.size(); ++i) w[i] = static_cast<int16_t>(static_cast<uint16_t>(w[i] << 5)) >> 5;
  enter((set & 0x80) != 0);
  const int n = set & 31;
  drv_wr8(DRV_FILL_ON, (set & 0x20) ? 1 : 0);
  drv_wr8(DRV_CLIP_ON, (set & 0x40) ? 1 : 0);
  drv_wr8(DRV_FILL_COL, 4);
  drv_wr8(DRV_DRAW_COL, (set & 0x100) ? 4 : 7);
  drv_wr8(DRV_FILL_COL2, (set & 0x200) ? 9 : 0);
  if (far) drv_wr16(DRV_PAGE_WRITE, FAR_PAGE);
  drv_wr16(DRV_CLIP_X1, static_cast<uint16_t>(w[1]));
  drv_wr16(DRV_CLIP_Y1, static_cast<uint16_t>(w[2]));
  drv_wr16(DRV_CLIP_X2, static_cast<uint16_t>(w[3]));
  drv_wr16(DRV_CLIP_Y2, static_cast<uint16_t>(w[4]));
  size_t k = 5;
  for (int i = 0; i < n; ++i) {
    ds_wr16(static_cast<uint16_t>(XS_AT + 2 * i), static_cast<uint16_t>(k < w.size() ? w[k] : 0));
    ds_wr16(static_cast<uint16_t>(YS_AT + 2 * i), static_cast<uint16_t>(k + 1 < w.size() ? w[k + 1] : 0));
    k += 2;
  }
  // Snapshot of the machine below the VGA window, the vertex arrays planted
  // (one buffer for every input: a fresh one would cost more than the drawing).
  static std::vector<uint8_t> before(VGA_WINDOW_LO);
  std::memcpy(before.data(), mem, VGA_WINDOW_LO);
  gfx_polygon(static_cast<int16_t>(n), XS_AT, YS_AT);
  fuzz_check(static_cast<int16_t>(drv_rd16(DRV_POLY_N)) <= 20, "poly_n stays within the arrays");
  for (int pair = 0; pair < MAX_PAIRS && k + 3 < w.size(); ++pair, k += 4) {
    gfx_rect(w[k], w[k + 1], static_cast<int16_t>(w[k + 2] % 400), static_cast<int16_t>(w[k + 3] % 400));
    gfx_line(w[k], w[k + 1], w[k + 2], w[k + 3]);
  }
  fuzz_each_change(mem, before.data(), VGA_WINDOW_LO, [](uint32_t a) {
    fuzz_check(allowed(a), "nothing written outside the span buffer and the polygon arrays");
  });
  return 0;
}
