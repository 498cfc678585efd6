// Page selection, whole-screen copies, the wipes and waits, font loading and
// bitmap drawing by type.
#include "gfx/pages.h"

#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/flight_input.h"
#include "dos/res_bitmap.h"
#include "dos/res_font.h"
#include "dos/res_name.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_prim.h"
#include "gfx/vga_drv.h"
#include "gfx/vqt.h"

namespace {

// Points the driver's read and write page words at the front, back or background page, and builds
// whole-screen copies, interleaved wipes and timed waits on that. A selection stays in force after
// the call, so later copies and drawing use whatever was chosen last. Wipes and waits share one
// countdown word, so starting one replaces the time left from another, and without the timer
// routine they do not wait. Font loading and drawing by frame type complete the set.
void set_pages(uint16_t read_from, uint16_t write_from) {
  drv_wr16(DRV_PAGE_READ, drv_rd16(read_from));
  drv_wr16(DRV_PAGE_WRITE, drv_rd16(write_from));
}

bool timer_running() { return ds_rd8(layout_var(G_timer_installed)) != 0; }
uint16_t countdown() { return ds_rd16(layout_var(G_timer_countdown)); }
void set_countdown(uint16_t v) { ds_wr16(layout_var(G_timer_countdown), v); }

// The pace of a wipe pass: present, let the countdown of the pass before
// run out (not without the timer routine), start the next.
void pass_pace(uint16_t delay) {
  // Presenting before the wait keeps the rows of the pass before on screen for its full delay.
  vid_present();
  while (timer_running() && countdown() != 0) host_pump();
  set_countdown(delay);
}

}  // namespace

void write_back() { drv_wr16(DRV_PAGE_WRITE, drv_rd16(DRV_PAGE_BACK)); }
void read_back() { drv_wr16(DRV_PAGE_READ, drv_rd16(DRV_PAGE_BACK)); }
void write_bg() { drv_wr16(DRV_PAGE_WRITE, drv_rd16(DRV_PAGE_BG)); }
void read_bg() { drv_wr16(DRV_PAGE_READ, drv_rd16(DRV_PAGE_BG)); }
void write_front() { drv_wr16(DRV_PAGE_WRITE, drv_rd16(DRV_PAGE_FRONT)); }
void read_front() { drv_wr16(DRV_PAGE_READ, drv_rd16(DRV_PAGE_FRONT)); }
void pages_bg_to_back() { set_pages(DRV_PAGE_BG, DRV_PAGE_BACK); }
void pages_front_to_back() { set_pages(DRV_PAGE_FRONT, DRV_PAGE_BACK); }
void pages_back_to_front() { set_pages(DRV_PAGE_BACK, DRV_PAGE_FRONT); }
void pages_back_to_bg() { set_pages(DRV_PAGE_BACK, DRV_PAGE_BG); }

void page_copy_full() { gfx_copy_rect(0, 0, PAGE_W, PAGE_H); }
void copy_bg_to_back() {
  pages_bg_to_back();
  page_copy_full();
}
void copy_back_to_bg() {
  pages_back_to_bg();
  page_copy_full();
}
void copy_bg_to_front() {
  set_pages(DRV_PAGE_BG, DRV_PAGE_FRONT);
  page_copy_full();
}
void copy_back_to_front() {
  pages_back_to_front();
  page_copy_full();
}
void copy_front_to_back() {
  pages_front_to_back();
  page_copy_full();
}
void copy_screen() { gfx_copy_rect(0, 0, drv_rdi16(DRV_SCR_W), drv_rdi16(DRV_SCR_H)); }

void kv_clip_full() {
  drv_wr8(DRV_CLIP_ON, 1);
  drv_wr8(DRV_FILL_ON, 1);
  drv_wr16(DRV_CLIP_X1, 0);
  drv_wr16(DRV_CLIP_Y1, 0);
  // The clip edges are inclusive, so a width of 320 gives 319.
  drv_wr16(DRV_CLIP_X2, static_cast<uint16_t>(drv_rd16(DRV_SCR_W) - 1));
  drv_wr16(DRV_CLIP_Y2, static_cast<uint16_t>(drv_rd16(DRV_SCR_H) - 1));
}

void floppy_off() {}

int16_t dec_floor(uint16_t at) {
  // The signed result decides: a stored 5 becomes 4 and returns 1, while 1 becomes 0 and 0 would
  // become -1, both stored as 0 and returning 0.
  const auto v = static_cast<int16_t>(ds_rd16(at) - 1);
  if (v > 0) {
    ds_wr16(at, static_cast<uint16_t>(v));
    return 1;
  }
  ds_wr16(at, 0);
  return 0;
}

uint16_t countdown_get() { return timer_running() ? countdown() : 0; }

uint16_t countdown_wait() {
  while (timer_running() && countdown() != 0 && flight_key_or_click() == 0) host_pump();
  // A non-zero result means that input cut the wait short.
  return countdown_get();
}

int16_t delay18(uint16_t n) {
  // Set before the wait for key release, so time spent holding a key counts against the delay. The
  // product is kept in 16 bits: 18 gives 234 ticks, and 5041 is the largest n that does not wrap.
  set_countdown(static_cast<uint16_t>(n * TICKS_PER_18HZ));
  flight_wait_key_release();
  while (timer_running() && countdown() != 0) {
    if (const int16_t input = flight_key_or_click()) return input;
    host_pump();
  }
  return 0;
}

void wipe_in(uint16_t delay) {
  read_back();
  write_front();
  // Clears any time left by an earlier wait, so the first pass starts at once.
  set_countdown(0);
  for (int i = 0; i < WIPE_PASSES; ++i) {
    pass_pace(delay);
    // Pass 3 copies rows 3, 13, 23 up to 193; the ten passes together cover the 200 rows once.
    for (int row = i; row < PAGE_H; row += WIPE_PASSES) gfx_copy_rect(0, static_cast<int16_t>(row), PAGE_W, 1);
  }
  // Shows the rows of the last pass, which no further pass_pace would present. The countdown
  // started for that pass is still set on return.
  vid_present();
}

void wipe_black() {
  write_front();
  drv_wr8(DRV_FILL_ON, 1);
  drv_wr8(DRV_FILL_COL, 0);
  drv_wr8(DRV_DRAW_COL, 0);
  set_countdown(0);
  const int16_t w = drv_rdi16(DRV_SCR_W), h = drv_rdi16(DRV_SCR_H);
  for (int i = 0; i < WIPE_PASSES; ++i) {
    pass_pace(WIPE_BLACK_DELAY);
    // A zero width skips the drawing but keeps the pauses, so the wipe lasts as long.
    if (w == 0) continue;
    for (int32_t row = i; row < h; row += WIPE_PASSES) gfx_rect(0, static_cast<int16_t>(row), w, 1);
  }
  vid_present();
}

// Uses the pages and fill state the caller has selected, unlike wipe_in and wipe_black, which set
// their own.
void wipe(int16_t x, int16_t y, int16_t w, int16_t h, uint16_t delay, int16_t copy) {
  set_countdown(0);
  // Worked out in 32 bits so that y + h cannot wrap. With y = 20 and h = 30 the last row is 49,
  // and the fourth pass takes rows 23, 33 and 43.
  const int32_t last = int32_t{y} + h - 1;
  for (int32_t i = y; i < int32_t{y} + WIPE_PASSES; ++i) {
    pass_pace(delay);
    if (w == 0) continue;
    for (int32_t row = i; row <= last; row += WIPE_PASSES) {
      if (copy)
        gfx_copy_rect(x, static_cast<int16_t>(row), w, 1);
      else
        gfx_rect(x, static_cast<int16_t>(row), w, 1);
    }
  }
  vid_present();
}

int16_t kv_fonts_load() {
  bool all = true;
  for (int i = 0; i < KV_FONTS; ++i) {
    const auto name = static_cast<uint16_t>(KV_FONT_NAMES + KV_FONT_NAME_STEP * i);
    const int16_t slot = font_load(res_name(name, KV_FONT_KIND));
    // The slot words run downwards: font 0 goes to 3F32h, font 1 to 3F30h and font 4 to 3F2Ah. A
    // failed font stores 0 and the loop still tries the rest.
    ds_wr16(static_cast<uint16_t>(KV_FONT_SLOTS - 2 * i), static_cast<uint16_t>(slot));
    all = all && slot != 0;
  }
  return all ? 1 : 0;
}

uint32_t bmp_draw(uint16_t frame, int16_t x, int16_t y, uint16_t flags) {
  // The type word is made signed because the special types are negative; read unsigned, FFFDh
  // would not match -3.
  switch (static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(frame + BMF_TYPE)))) {
    case BMP_TYPE_OPAQUE: return gfx_sprite_opaque(frame, x, y);
    case BMP_TYPE_SCN: return gfx_sprite_scn_ind(frame, x, y, flags);
    case BMP_TYPE_VQT: vqt_draw(frame, x, y, flags); return 0;
    default: return gfx_sprite_flip(frame, x, y, flags);
  }
}

void bmp_free_w(uint16_t set) { bmp_free(set); }

namespace {

template <auto F>
constexpr codeptr_fn pages_thunk = codeptr_thunk<F>;

[[maybe_unused]] const bool pages_codeptrs = [] {
  codeptr_register_shared(F_bmp_draw, pages_thunk<bmp_draw>);
  codeptr_register_shared(F_bmp_free_w, pages_thunk<bmp_free_w>);
  return true;
}();

}  // namespace
