// Dissolve wipes, the scroller, the text box and the engine's full-screen
// background step.
#include "gfx/ttm_fx.h"

#include <algorithm>
#include <bit>

#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/res_bitmap.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_prim.h"
#include "gfx/gfx_text.h"
#include "gfx/pages.h"
#include "gfx/shell_timer.h"
#include "gfx/tick_timers.h"
#include "gfx/ttm_load.h"
#include "gfx/ttm_rand.h"
#include "gfx/ttm_update.h"
#include "gfx/vga_drv.h"

namespace {

int16_t tf_w16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }
int16_t tf_vi16(int index) { return static_cast<int16_t>(ds_rd16(layout_var(index))); }

// A field of the current context; with no context it reads as 0.
uint16_t ctx16(uint16_t field) {
  const uint16_t ctx = ds_rd16(layout_var(G_ttm_ctx));
  return ctx == 0 ? 0 : ds_rd16(static_cast<uint16_t>(ctx + field));
}
uint8_t ctx8(uint16_t field) {
  const uint16_t ctx = ds_rd16(layout_var(G_ttm_ctx));
  return ctx == 0 ? 0 : ds_rd8(static_cast<uint16_t>(ctx + field));
}

// One pixel from the read page to the write page through the driver's own
// slots 21 and 22: no clip rectangle applies.
void copy_pixel(int16_t x, int16_t y) {
  const auto colour = static_cast<uint16_t>(drv_call(21, x, y));
  drv_call(22, x, y, colour);
}

// One Galois step of a shift register shifting right.
template <typename U>
U lfsr_next(U s, U mask) {
  return static_cast<U>((s >> 1) ^ ((s & 1) != 0 ? mask : 0));
}

// The bitmap set in the current context's slot of the current record (0
// without a record).
uint16_t ctx_bitmap_set() {
  if (ttm_rec_ptr() == 0) return 0;
  const uint16_t slot = ctx16(TTM_CTX_BMP);
  if (slot >= TTM_BMP_SLOTS) return 0;
  return RW(static_cast<uint16_t>(TTM_REC_BMP + 2 * slot));
}

// The shell tests its timers against its own tick (see timed fades in
// ttm_run.cpp); the other programs against the animation tick.
bool timer_over(uint16_t timer) {
  return prog_current_id() == PROG_LM ? tmr_expired(timer) != 0 : ttm_timer_done(timer) != 0;
}

uint16_t set_frame(uint16_t set, int16_t i) { return ds_rd16(static_cast<uint16_t>(set + 2 * i)); }
int16_t frame16(uint16_t frame, uint16_t field) {
  return static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(frame + field)));
}

}  // namespace

// Both dissolves copy from the back page onto the front page and leave the
// pages so.
int16_t ttm_dissolve(int16_t x, int16_t y, int16_t w, int16_t h) {
  pages_back_to_front();
  // A negative side has no pixel inside, so its walk would copy nothing.
  if (w >= 0 && h >= 0) {
    const int bx = std::bit_width(static_cast<uint16_t>(w));
    const int by = std::bit_width(static_cast<uint16_t>(h));
    const int bits = bx + by;
    // Fewer than two bits (a rectangle of no pixels) has no register.
    if (bits >= 2) {
      const uint32_t mask = lfsr_tap32(bits - 2);
      const uint32_t row_mask = (uint32_t{1} << by) - 1;
      // A register of n bits has at most 2^n - 1 states: the walk ends there
      // even when a tap mask is not of maximal length.
      const uint64_t states = (uint64_t{1} << bits) - 1;
      uint32_t s = 1, copied = 0;
      uint64_t batch_start = host_ns();
      for (uint64_t step = 0; step < states; ++step) {
        const uint32_t row = s & row_mask, col = s >> by;
        if (col < static_cast<uint32_t>(w) && row < static_cast<uint32_t>(h)) {
          copy_pixel(tf_w16(x + static_cast<int32_t>(col)), tf_w16(y + static_cast<int32_t>(row)));
          if (++copied == DISSOLVE_BATCH_PIXELS) {
            copied = 0;
            vid_present();
            host_wait_until_ns(batch_start + DISSOLVE_BATCH_NS);
            batch_start = host_ns();
          }
        }
        s = lfsr_next(s, mask);
        if (s == 1) break;
      }
    }
  }
  copy_pixel(x, y);
  vid_present();
  return 1;
}

void ttm_dissolve_timed(int16_t x, int16_t y, int16_t w, int16_t h, int16_t ticks) {
  pages_back_to_front();
  if (drv_rd8(DRV_DAC_FLAG) == 0) {
    gfx_copy_rect(x, y, w, h);
    return;
  }
  const auto n = static_cast<uint16_t>(w * h);
  // w x h of 65536 wraps to 0 and has no register: the rectangle is copied
  // at once. One pixel has no register either (its table entry would lie
  // before the table): that pixel is copied.
  if (n == 0) {
    gfx_copy_rect(x, y, w, h);
    vid_present();
    return;
  }
  if (n > 1) {
    const int bits = std::bit_width(n);  // floor(log2 n) + 1: the register's length
    const uint16_t mask = lfsr_tap16(bits - 2);
    // A negative tick count counts as short.
    const auto per = static_cast<uint16_t>(ticks < (1 << DISSOLVE_TIMED_BATCHES_SHIFT) ? 1 : ticks >> DISSOLVE_TIMED_BATCHES_SHIFT);
    const uint16_t batch = n < (1u << DISSOLVE_TIMED_BATCHES_SHIFT) ? 1 : n >> DISSOLVE_TIMED_BATCHES_SHIFT;
    const uint16_t saved_sp = dg_sp;
    const uint16_t timer = stk_alloc(TTM_TIMER_BYTES);
    ttm_timer_start(timer, per);
    const uint32_t states = (uint32_t{1} << bits) - 1;
    uint16_t s = 1, copied = 0;
    for (uint32_t step = 0; step < states; ++step) {
      if (s < n) {
        copy_pixel(tf_w16(x + s % w), tf_w16(y + s / w));
        if (++copied == batch) {
          copied = 0;
          vid_present();
          while (!timer_over(timer)) host_pump();
          ttm_timer_start(timer, per);
        }
      }
      s = lfsr_next(s, mask);
      if (s == 1) break;
    }
    dg_sp = saved_sp;
  }
  copy_pixel(x, y);
  vid_present();
}

int16_t scroller_init() {
  ds_wr16(layout_var(G_scroller_pos), 0);
  const uint16_t set = ctx_bitmap_set();
  const int16_t count = bmp_count(set);
  int16_t widest = 0;
  for (int16_t i = 0; i < count; ++i) widest = std::max(widest, frame16(set_frame(set, i), BMF_W));
  ds_wr16(layout_var(G_scroller_maxw), static_cast<uint16_t>(widest));
  return count;
}

void scroller_step(int16_t gap, int16_t step, int16_t x) {
  const uint16_t set = ctx_bitmap_set();
  const int16_t count = bmp_count(set);
  if (count == 0) return;
  const int16_t scr_h = drv_rdi16(DRV_SCR_H);
  const int16_t maxw = tf_vi16(G_scroller_maxw);
  int32_t top = scr_h - tf_vi16(G_scroller_pos);
  bool drawn = false;
  // The frames follow each other downwards; those below the screen's bottom
  // edge are not reached.
  for (int16_t i = 0; i < count && top <= scr_h; ++i) {
    const uint16_t frame = set_frame(set, i);
    const int16_t fh = frame16(frame, BMF_H);
    if (top > -maxw) {
      bmp_draw(frame, x, tf_w16(top), 0);
      ttm_update_rect(x, tf_w16(top), frame16(frame, BMF_W), fh);
      drawn = true;
    }
    top += gap + fh;
  }
  ds_wr16(layout_var(G_scroller_pos), static_cast<uint16_t>(tf_vi16(G_scroller_pos) + step));
  if (!drawn) ds_wr16(layout_var(G_ttm_purge), 1);
}

void ttm_textbox(int16_t x, int16_t y, int16_t w, int16_t h) {
  const uint16_t font_slot = ctx16(TTM_CTX_FONT);
  const auto font = static_cast<int16_t>(ttm_rec_ptr() != 0 && font_slot < TTM_FONT_SLOTS
                                             ? RW(static_cast<uint16_t>(TTM_REC_FONT + 2 * font_slot))
                                             : 0);
  gfx_font_select(font);
  const int16_t m = gfx_text_width(ds_rd16(layout_var(G_ttm_space_str)));
  const int16_t fh = gfx_font_height(0);
  if (m == 0 || fh == 0) return;

  // The box's parts are filled rectangles, as the engine's rectangle
  // opcodes leave them.
  drv_wr8(DRV_FILL_ON, 1);
  drv_wr8(DRV_DRAW_COL, 0);
  drv_wr8(DRV_FILL_COL, ctx8(TTM_CTX_FILL_COL));
  gfx_rect(x, y, tf_w16(w - TEXTBOX_SHADOW), tf_w16(fh + TEXTBOX_SHADOW));
  drv_wr8(DRV_FILL_COL, ctx8(TTM_CTX_DRAW_COL));
  gfx_rect(x, tf_w16(y + fh + TEXTBOX_SHADOW), tf_w16(w - TEXTBOX_SHADOW), tf_w16(h - fh - 2 * TEXTBOX_SHADOW));
  drv_wr8(DRV_FILL_COL, 0);
  gfx_rect(tf_w16(x + w - TEXTBOX_SHADOW), tf_w16(y + TEXTBOX_SHADOW), TEXTBOX_SHADOW, tf_w16(h - TEXTBOX_SHADOW));
  gfx_rect(tf_w16(x + TEXTBOX_SHADOW), tf_w16(y + h - TEXTBOX_SHADOW), tf_w16(w - TEXTBOX_SHADOW), TEXTBOX_SHADOW);

  drv_wr8(DRV_TEXT_FG, 0);
  drv_wr8(DRV_TEXT_FLAGS, TEXT_NO_BG);
  const uint16_t slots = layout_var(G_ttm_str_slot);
  const uint16_t title = ds_rd16(slots);
  if (title != 0) {
    const int16_t tw = gfx_text_width(title);
    if (m + tw < w) gfx_text(title, tf_w16(x + m + ((w - tw) >> 1) - 1), tf_w16(y + TEXTBOX_TITLE_Y));
  }
  for (int i = 1; i <= TEXTBOX_LINES; ++i) {
    const uint16_t line = ds_rd16(static_cast<uint16_t>(slots + 2 * i));
    if (line == 0) continue;
    const int32_t top = y + TEXTBOX_LINE_Y + i * fh;
    // The line below this one must still lie inside the box.
    if (m + gfx_text_width(line) < w && 2 * fh + top - y - TEXTBOX_LINE_Y < h) gfx_text(line, tf_w16(x + m), tf_w16(top));
  }
  drv_wr8(DRV_TEXT_FLAGS, 0);
}

void ttm_save_bg() {
  ds_wr16(layout_var(G_ttm_full_dirty), 1);
  const int16_t scr_w = drv_rdi16(DRV_SCR_W), scr_h = drv_rdi16(DRV_SCR_H);
  const auto bg = static_cast<int16_t>(drv_rd16(DRV_PAGE_BG));
  const auto back = static_cast<int16_t>(drv_rd16(DRV_PAGE_BACK));
  if (tf_vi16(G_ttm_level) > 2) {
    const uint16_t read = drv_rd16(DRV_PAGE_READ), write = drv_rd16(DRV_PAGE_WRITE);
    drv_wr16(DRV_PAGE_READ, static_cast<uint16_t>(back));
    drv_wr16(DRV_PAGE_WRITE, static_cast<uint16_t>(bg));
    gfx_copy_rect(0, 0, scr_w, scr_h);
    drv_wr16(DRV_PAGE_READ, read);
    drv_wr16(DRV_PAGE_WRITE, write);
    upd_discard(bg, back, tf_vi16(G_ttm_dblbuf));
    return;
  }
  upd_add(0, 0, scr_w, scr_h, UPD_COPY, back, static_cast<int16_t>(drv_rd16(DRV_PAGE_FRONT)), 0, 0);
}

namespace {

template <auto F>
constexpr codeptr_fn tf_thunk = codeptr_thunk<F>;

[[maybe_unused]] const bool ttm_fx_codeptrs = [] {
  codeptr_register_shared(F_ttm_dissolve, tf_thunk<ttm_dissolve>);
  codeptr_register_shared(F_ttm_dissolve_timed, tf_thunk<ttm_dissolve_timed>);
  codeptr_register_shared(F_scroller_init, tf_thunk<scroller_init>);
  codeptr_register_shared(F_scroller_step, tf_thunk<scroller_step>);
  codeptr_register_shared(F_ttm_textbox, tf_thunk<ttm_textbox>);
  codeptr_register_shared(F_ttm_save_bg, tf_thunk<ttm_save_bg>);
  return true;
}();

}  // namespace
