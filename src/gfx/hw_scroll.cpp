// latch and ttm_scroll.
#include "gfx/hw_scroll.h"

#include "core/codeptr.h"
#include "core/prog.h"
#include "dos/vga.h"
#include "enhanced/enhanced.h"
#include "gfx/gfx_driver.h"
#include "gfx/pages.h"
#include "gfx/vga_drv.h"

namespace {

constexpr uint16_t PORT_SEQ = 0x3C4;
constexpr uint16_t PORT_GC = 0x3CE;
constexpr uint16_t PORT_ATTR = 0x3C0;
constexpr uint16_t PORT_STATUS = 0x3DA;
constexpr uint8_t CRTC_START_HI = 0x0C, CRTC_START_LO = 0x0D, CRTC_OFFSET = 0x13;
constexpr uint8_t ATTR_PAN = 0x13, ATTR_VIDEO_ON = 0x20;
constexpr uint16_t SEQ_ALL_PLANES = 0x0F02;
constexpr uint8_t ADAPTER_2 = 2;
constexpr uint16_t SEG_A000 = 0xA000, SEG_A800 = 0xA800;
constexpr uint16_t TWO_START = 80, TWO_DISPLAY = 0x8050;
constexpr int ROWS = 200;
constexpr int UNITS = 3 * ROWS;  // rows of W addresses in three screens
constexpr int MOD = UNITS - 1;   // 599

struct geometry {
  uint16_t w;  // addresses per row
  uint16_t s;  // addresses per screen
  uint16_t p;  // pixels per address
  bool vga;
};

// Where each screen of the virtual screen comes from.
enum class source { old_front, new_back, background, back_plain };

struct words {
  uint16_t start, seg, k, display;
};
words program_words() {
  if (prog_current_id() == PROG_INTRO) return {INTRO_VSCR_START, INTRO_VSCR_SEG, INTRO_VSCR_K, INTRO_VSCR_DISPLAY};
  return {LM_VSCR_START, LM_VSCR_SEG, LM_VSCR_K, LM_VSCR_DISPLAY};
}

void latch_at(uint16_t dseg, uint16_t doff, uint16_t sseg, uint16_t soff) {
  latch(make_far(dseg, doff), make_far(sseg, soff));
}

// One group of a screen taken from its source page at page offset `off`.
// A group taken from the back page is replaced there by the background
// page's group, so that the back page ends as a copy of the background.
void take(source from, uint16_t off, uint16_t dseg, uint16_t doff) {
  const uint16_t front = drv_rd16(DRV_PAGE_FRONT), back = drv_rd16(DRV_PAGE_BACK), bg = drv_rd16(DRV_PAGE_BG);
  switch (from) {
    case source::old_front: latch_at(dseg, doff, front, off); break;
    case source::new_back:
      latch_at(dseg, doff, back, off);
      latch_at(back, off, bg, off);
      break;
    case source::background: latch_at(dseg, doff, bg, off); break;
    case source::back_plain: latch_at(dseg, doff, back, off); break;
  }
}

void crtc(uint8_t index, uint8_t value) {
  vga_outw(lin_rd16(MM_CRTC_BASE), static_cast<uint16_t>(value << 8 | index));
}

void set_pan(uint8_t value) {
  vga_in(PORT_STATUS);
  vga_out(PORT_ATTR, ATTR_PAN);
  vga_out(PORT_ATTR, value);
  vga_out(PORT_ATTR, ATTR_VIDEO_ON);
}

void gc_mode(const geometry& g, bool latch_mode) {
  const uint16_t hi = g.vga ? 0x4000 : 0x0000;
  vga_outw(PORT_GC, static_cast<uint16_t>(hi | (latch_mode ? 0x0105 : 0x0005)));
}

void display_step(const geometry& g, uint16_t display, uint16_t k, int32_t x, int32_t y, bool first) {
  const auto start = static_cast<uint16_t>(display + y * g.w + x / g.p);
  vga_wait_vretrace_end();
  crtc(CRTC_START_HI, static_cast<uint8_t>(start >> 8));
  crtc(CRTC_START_LO, static_cast<uint8_t>(start));
  vga_wait_vretrace_start();
  set_pan(static_cast<uint8_t>((x & (g.p - 1)) * (g.w / 40)));
  if (first) crtc(CRTC_OFFSET, static_cast<uint8_t>(g.w * k / 2));
  vid_present();
}

// Two screens in segment A800h: one above the other (types 0, 1) or row
// by row side by side (types 2, 3); highest address first.
void build_two(const geometry& g, int16_t type) {
  const source first = (type == 0 || type == 2) ? source::old_front : source::new_back;
  const source second = first == source::old_front ? source::new_back : source::old_front;
  const source screens[2] = {first, second};
  if (type <= 1) {
    for (int b = 1; b >= 0; --b)
      for (int32_t i = g.s - 1; i >= 0; --i)
        take(screens[b], static_cast<uint16_t>(i), SEG_A800, static_cast<uint16_t>(TWO_START + b * g.s + i));
    return;
  }
  for (int32_t r = ROWS - 1; r >= 0; --r)
    for (int b = 1; b >= 0; --b)
      for (int32_t k = g.w - 1; k >= 0; --k)
        take(screens[b], static_cast<uint16_t>(r * g.w + k), SEG_A800,
             static_cast<uint16_t>(TWO_START + 2 * g.w * r + b * g.w + k));
}

// Exchanges units i and j (W addresses each) through the scratch address.
void swap_units(const geometry& g, uint16_t start, int32_t i, int32_t j) {
  const auto scratch = static_cast<uint16_t>(start - 1);
  for (int32_t k = 0; k < g.w; ++k) {
    const auto ui = static_cast<uint16_t>(start + i * g.w + k), uj = static_cast<uint16_t>(start + j * g.w + k);
    latch_at(SEG_A000, scratch, SEG_A000, uj);
    latch_at(SEG_A000, uj, SEG_A000, ui);
    latch_at(SEG_A000, ui, SEG_A000, scratch);
  }
}

// Three screens in segment A000h, ending at FFFFh; for types 2 and 3 the
// 600 rows are then transposed so that virtual row r holds row r of the
// three screens side by side.
void build_three(const geometry& g, int16_t type, uint16_t start) {
  const bool old_first = type == 0 || type == 2;
  const source screens[3] = {old_first ? source::old_front : source::back_plain, source::new_back,
                             old_first ? source::background : source::old_front};
  for (int b = 2; b >= 0; --b)
    for (int32_t i = g.s - 1; i >= 0; --i)
      take(screens[b], static_cast<uint16_t>(i), SEG_A000, static_cast<uint16_t>(start + b * g.s + i));
  if (type <= 1) return;
  for (int32_t i = 0; i < MOD; ++i) {
    int32_t j = i * ROWS % MOD;
    while (j < i) j = j * ROWS % MOD;
    if (j > i) swap_units(g, start, i, j);
  }
}

void fallback_copy(uint16_t read_from) {
  write_front();
  drv_wr16(DRV_PAGE_READ, drv_rd16(read_from));
  page_copy_full();
  write_back();
  read_front();
}

}  // namespace

void latch(far_ptr dst, far_ptr src) {
  const int32_t d = vid_addr(far_seg(dst), far_off(dst));
  if (d < 0) return;
  const int32_t s = vid_addr(far_seg(src), far_off(src));
  uint8_t* vram = vga_vram();
  for (uint32_t p = 0; p < 4; ++p) {
    const uint32_t di = static_cast<uint32_t>(d) * 4 + p;
    vram[di] = s < 0 ? 0 : vram[static_cast<uint32_t>(s) * 4 + p];
    if (enh_vtag) enh_vtag[di] = enh_vclass;
  }
}

void ttm_scroll(int16_t type, int16_t steps, int16_t distance) {
  const uint8_t adapter = drv_rd8(DRV_ADAPTER);
  const bool can = type >= 0 && type <= 3 && steps > 0 && (adapter == ADAPTER_VGA || adapter == ADAPTER_2);
  if (distance <= 320 && (distance < 0 || !can)) {
    // The new picture at once.
    fallback_copy(DRV_PAGE_BACK);
    return;
  }
  if (distance > 320 && !can) {
    fallback_copy(DRV_PAGE_BG);
    page_copy_full();
    return;
  }
  const geometry g = adapter == ADAPTER_VGA ? geometry{80, 16000, 4, true} : geometry{40, 8000, 8, false};
  const bool horizontal = type >= 2;

  vga_outw(PORT_SEQ, SEQ_ALL_PLANES);
  gc_mode(g, true);
  const uint16_t k = distance > 320 ? 3 : 2;
  const uint16_t seg = k == 2 ? SEG_A800 : SEG_A000;
  const auto start = k == 2 ? TWO_START : static_cast<uint16_t>(0x10000 - 3 * g.s);
  const uint16_t display = k == 2 ? TWO_DISPLAY : start;
  if (k == 2)
    build_two(g, type);
  else
    build_three(g, type, start);

  const words at = program_words();
  ds_wr16(at.start, start);
  ds_wr16(at.seg, seg);
  ds_wr16(at.k, k);
  ds_wr16(at.display, display);

  int32_t x = 0, y = 0, dx = 0, dy = 0;
  switch (type) {
    case 0: dy = 1; break;
    case 1: y = k == 2 ? 200 : 400, dy = -1; break;
    case 2: dx = 1; break;
    default: x = k == 2 ? 320 : 640, dx = -1; break;
  }
  int32_t d = distance;
  if (!horizontal && d > (k == 2 ? 200 : 400)) d = k == 2 ? 200 : 400;
  if (horizontal && d > 640) d = 640;

  gc_mode(g, false);
  if (d != 0) {
    const int32_t o = d / (d < steps ? d : steps);
    int32_t left = d;
    bool first = horizontal;
    for (;;) {
      display_step(g, display, k, x, y, first);
      first = false;
      if (left < o) {
        x += dx * left, y += dy * left;
        break;
      }
      x += dx * o, y += dy * o;
      if (left == o) break;
      left -= o;
    }
  }
  display_step(g, display, k, x, y, d == 0 && horizontal);

  // The view reached, onto the front page.
  gc_mode(g, true);
  const uint16_t front = drv_rd16(DRV_PAGE_FRONT);
  auto src = static_cast<uint16_t>(start + x / g.p + y * g.w);
  const uint16_t advance = horizontal ? static_cast<uint16_t>(k * g.w) : g.w;
  for (int32_t r = 0; r < ROWS; ++r) {
    for (int32_t c = 0; c < g.w; ++c)
      latch_at(front, static_cast<uint16_t>(r * g.w + c), seg, static_cast<uint16_t>(src + c));
    src = static_cast<uint16_t>(src + advance);
  }

  // The display as the driver had it: the front page, no panning.
  gc_mode(g, false);
  vga_wait_vretrace_end();
  const auto shown = static_cast<uint16_t>(front * 16u);
  crtc(CRTC_START_HI, static_cast<uint8_t>(shown >> 8));
  crtc(CRTC_START_LO, static_cast<uint8_t>(shown));
  vga_wait_vretrace_start();
  set_pan(0);
  if (horizontal) crtc(CRTC_OFFSET, static_cast<uint8_t>(g.w / 2));

  // The pages: background and back as the transition leaves them defined.
  if (k > 2)
    read_front();
  else
    read_back();
  write_bg();
  page_copy_full();
  read_front();
  write_back();
  page_copy_full();
  vid_present();
}

namespace {

[[maybe_unused]] const bool hw_scroll_codeptrs = [] {
  codeptr_register_shared(F_ttm_scroll, codeptr_thunk<ttm_scroll>);
  return true;
}();

}  // namespace
