// The TTM frame run: fetching instructions and their operands, the control
// instructions (slots, colours, clip, palettes, fades, cycling, gosub,
// go-to, saved regions, page copies, loads and text slots), the update step
// after each drawing instruction and the end-of-frame copy.
#include "gfx/ttm_run.h"

#include <algorithm>
#include <cstdlib>

#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/layout.h"
#include "core/prog.h"
#include "core/wrap.h"
#include "dos/far_heap.h"
#include "dos/res_bitmap.h"
#include "dos/res_font.h"
#include "dos/res_screen.h"
#include "gfx/clip_hooks.h"
#include "gfx/gfx_circle.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_text.h"
#include "gfx/hw_scroll.h"
#include "gfx/mtx.h"
#include "gfx/pal.h"
#include "gfx/shell_timer.h"
#include "gfx/tick_timers.h"
#include "gfx/ttm_fx.h"
#include "gfx/ttm_load.h"
#include "gfx/ttm_rand.h"
#include "gfx/ttm_update.h"
#include "gfx/vga_drv.h"

namespace {

// Interprets one frame of a script held in the current record. run_frame walks from the frame's
// start pointer, reads each opcode with its operands and size, and passes it to draw_instruction,
// the sound call or control_op. Drawing instructions are followed, outside PROG_KV, by
// update_step, which reports the changed rectangle. Control instructions change the context, the
// record's slots, the pending palette and the driver's pages. A gosub enters run_frame again, and
// nested runs share the same data-segment variables. ttm_run makes the pending palette current
// once the frame is done, while the other two entry points leave it pending.
uint16_t ttr_var(int index) { return layout_var(index); }
uint16_t ttr_vrd(int index) { return ds_rd16(ttr_var(index)); }
int16_t vrdi(int index) { return static_cast<int16_t>(ds_rd16(ttr_var(index))); }
void vwr(int index, uint16_t v) { ds_wr16(ttr_var(index), v); }
void vwri(int index, int16_t v) { ds_wr16(ttr_var(index), static_cast<uint16_t>(v)); }

// Adds to the offset alone: it wraps at 64K and the segment stays the same, so the blocks reached
// through it must lie within one segment.
far_ptr ttr_far_at(far_ptr p, uint32_t off) { return make_far(far_seg(p), static_cast<uint16_t>(far_off(p) + off)); }

int16_t scr_w() { return drv_rdi16(DRV_SCR_W); }
int16_t scr_h() { return drv_rdi16(DRV_SCR_H); }
bool dac_on() { return drv_rd8(DRV_DAC_FLAG) != 0; }
bool skipping() { return ttr_vrd(G_ttm_skip) != 0; }
int16_t level() { return vrdi(G_ttm_level); }

void set_read(uint16_t page) { drv_wr16(DRV_PAGE_READ, page); }
void set_write(uint16_t page) { drv_wr16(DRV_PAGE_WRITE, page); }
uint16_t page(uint16_t field) { return drv_rd16(field); }
void copy_screen_rect() { gfx_copy_rect(0, 0, scr_w(), scr_h()); }

// ---- Record slots -------------------------------------------------------------------
// Slot numbers from a script beyond the record's slots name nothing.
far_ptr slot_addr(uint16_t base, int count, int size, int16_t i) {
  // A missing record gives 0 as well, so the result has to be tested before anything is read or
  // written through it.
  if (i < 0 || i >= count || ttm_rec_ptr() == 0) return 0;
  return ttr_far_at(ttm_rec_ptr(), base + static_cast<uint32_t>(size * i));
}
// A palette slot holds a 4-byte far pointer, while bitmap and font slots hold 2-byte values. With
// no context the slot number reads as 0, which selects slot 0.
far_ptr pal_slot() { return slot_addr(TTM_REC_PAL, TTM_PAL_SLOTS, 4, static_cast<int16_t>(ttm_ctx_rd16(TTM_CTX_PAL))); }
far_ptr bmp_slot() { return slot_addr(TTM_REC_BMP, TTM_BMP_SLOTS, 2, static_cast<int16_t>(ttm_ctx_rd16(TTM_CTX_BMP))); }
far_ptr ttr_font_slot() {
  return slot_addr(TTM_REC_FONT, TTM_FONT_SLOTS, 2, static_cast<int16_t>(ttm_ctx_rd16(TTM_CTX_FONT)));
}
int16_t region_index() {
  const auto r = static_cast<int16_t>(ttm_ctx_rd16(TTM_CTX_REGION));
  return r >= 0 && r < TTM_REGION_SLOTS ? r : -1;
}

// ---- Instruction fetch ------------------------------------------------------------------

bool kv_op(uint16_t op) {
  // These are the control instructions still obeyed in PROG_KV; run_frame drops the others there.
  // An instruction added to control_op has no effect in that program until it is listed here.
  switch (op) {
    case 0x0070: case 0x0080: case 0x0090: case 0x00C0: case 0x0110: case 0x1031: case 0x1051: case 0x1061:
    case 0x1071: case 0x1101: case 0x1111: case 0x1121: case 0x1201: case 0x2002: case 0x3003: case 0x4004:
    case 0x4214: case 0xF01F: case 0xF02F: case 0xF04F: case 0xF05F:
      return true;
    default:
      // The range takes in text slots 0 to 8, so 0xF12F passes and 0xF12E does not.
      return (op & 0xF000) == 0xA000 || (op >= 0xF10F && op <= 0xF18F && (op & 0x0F) == 0x0F);
  }
}

// ---- Palettes and fades --------------------------------------------------------------------

void make_pending_current() {
  // A pending palette of 0 leaves the current one alone. The pending pointer is kept, so a later
  // call sets the same palette again until something clears it.
  if (const far_ptr pal = ds_rd32(ttr_var(G_ttm_pending_pal))) pal_set(pal);
}

uint16_t fade_speed(int16_t i) { return ds_rd16(static_cast<uint16_t>(ttr_var(G_ttm_fade_speed_tab) + 2 * i)); }

// Turns the 640-step fade counter into a level of 0 to 63: 320 gives 32, and the full value is
// capped because 640 / 10 would give 64.
uint16_t fade_level(int32_t r) { return r >= TTM_FADE_FULL ? 63 : static_cast<uint16_t>(r / 10); }

void fade_out_and_show(int16_t a1, int16_t a2, int16_t a3, int16_t a4) {
  const auto first = static_cast<uint16_t>(a1), count = static_cast<uint16_t>(a2), colour = static_cast<uint16_t>(a3);
  if (dac_on()) {
    const uint16_t speed = fade_speed(a4);
    if (speed == 0) {
      pal_fade(first, count, colour, 0);
    } else {
      // The counter stops at its first value not above the speed, and that
      // step uses the speed: a speed not dividing 640 cannot run past 0.
      for (int32_t r = TTM_FADE_FULL; r > speed; r -= speed) pal_fade(first, count, colour, fade_level(r));
      pal_fade(first, count, colour, fade_level(speed));
    }
  }
  set_read(page(DRV_PAGE_BACK));
  set_write(page(DRV_PAGE_FRONT));
  copy_screen_rect();
  // The read page is still the back page here, so the background page receives the same picture as
  // the front page.
  if (level() > 2) {
    set_write(page(DRV_PAGE_BG));
    copy_screen_rect();
  }
  set_write(page(DRV_PAGE_BACK));
  make_pending_current();
}

// The order hides the change of picture: the new palette is set and faded to level 0 before the
// back page is copied to the front, and only then do the levels rise. Without the DAC flag just
// the copy takes place.
void show_and_fade_in(int16_t a1, int16_t a2, int16_t a3, int16_t a4) {
  const auto first = static_cast<uint16_t>(a1), count = static_cast<uint16_t>(a2), colour = static_cast<uint16_t>(a3);
  make_pending_current();
  if (dac_on()) pal_fade(first, count, colour, 0);
  set_write(page(DRV_PAGE_FRONT));
  set_read(page(DRV_PAGE_BACK));
  copy_screen_rect();
  set_write(page(DRV_PAGE_BACK));
  if (!dac_on()) return;
  const uint16_t speed = fade_speed(a4);
  // A speed of 0 has to leave here, since the loop below would never advance with it. It shows the
  // full level in one step.
  if (speed == 0) {
    pal_fade(first, count, colour, 63);
    return;
  }
  // With a speed of 160 the levels are 0, 16, 32, 48 and 63.
  for (int32_t sum = 0; sum <= TTM_FADE_FULL; sum += speed) pal_fade(first, count, colour, fade_level(sum));
}

// Maps a percentage to a level of 0 to 63. Dividing by 101 keeps 100 in range: 6400 / 101 is 63,
// and 50 gives 3200 / 101 = 31. The product is cut to 16 signed bits, so it is exact only up to
// 511.
int16_t percent_level(int16_t p) {
  const auto product = static_cast<int16_t>(static_cast<uint16_t>(p) * 64u);
  return static_cast<int16_t>(product / 101 % 64);
}

// The level comes from the time elapsed, not from a count of steps, so a slow machine shows fewer
// levels over the same time.
void timed_fade(int16_t a1, int16_t a2, int16_t a3, int16_t a4, int16_t a5, int16_t a6) {
  const auto first = static_cast<uint16_t>(a1), count = static_cast<uint16_t>(a2), colour = static_cast<uint16_t>(a3);
  const int16_t from = percent_level(a4), to = percent_level(a5);
  const uint16_t saved = dg_sp;
  // The timer lives on the emulated stack, so dg_sp may be put back only after the last use of the
  // timer.
  const uint16_t timer = stk_alloc(TTM_TIMER_BYTES);
  ttm_timer_start(timer, static_cast<uint16_t>(a6));
  // The shell tests the timer against its own tick while the timer was
  // started on the animation tick, as the DOS program does: the two clocks
  // differ, so the fade there usually ends at once, and never hangs.
  const bool shell = prog_current_id() == PROG_LM;
  for (;;) {
    if (shell ? tmr_expired(timer) != 0 : ttm_timer_done(timer) != 0) break;
    pal_fade(first, count, colour, static_cast<uint16_t>(ttm_timer_value(timer, from, to)));
    host_pump();
  }
  // The loop can end before the timer has given the last level, or without a single pass, so the
  // target level is set explicitly.
  pal_fade(first, count, colour, static_cast<uint16_t>(to));
  dg_sp = saved;
}

// a1 is a bit mask of ranges; the sign of a2 is the direction and its size the step, with 0 taken
// as one step forward. With a1 = 5 and a2 = -3, ranges 0 and 2 cycle with direction -1 and step 3.
void cycle_start(int16_t a1, int16_t a2) {
  const int16_t direction = a2 < 0 ? -1 : 1;
  const int16_t step = a2 == 0 ? 1 : static_cast<int16_t>(std::abs(a2));
  vwri(G_ttm_cyc_step, step);
  vwr(G_ttm_cyc_on, 1);
  pal_cycle_block(-1, 0, 0);
  for (int i = 0; i < TTM_CYCLE_RANGES; ++i)
    if (a1 & (1 << i)) ttm_cycle_add(static_cast<int16_t>(i), direction);
}

// ---- Saved regions ---------------------------------------------------------------------

void save_region(int16_t x, int16_t y, int16_t w, int16_t h) {
  // An invalid region number in the context leaves the record untouched.
  const int16_t r = region_index();
  if (r < 0 || ttm_rec_ptr() == 0) return;
  const far_ptr rec = ttm_rec_ptr();
  // Positions and sizes lie in four separate word arrays indexed by region, while the block
  // pointers take 4 bytes each.
  far_wr16(ttr_far_at(rec, TTM_REC_REGION_X + 2u * r), static_cast<uint16_t>(x));
  far_wr16(ttr_far_at(rec, TTM_REC_REGION_Y + 2u * r), static_cast<uint16_t>(y));
  far_wr16(ttr_far_at(rec, TTM_REC_REGION_W + 2u * r), static_cast<uint16_t>(w));
  far_wr16(ttr_far_at(rec, TTM_REC_REGION_H + 2u * r), static_cast<uint16_t>(h));
  const far_ptr slot = ttr_far_at(rec, TTM_REC_REGION + 4u * r);
  if (const far_ptr old = far_rd32(slot)) dos_free(old);
  // The slot is cleared as soon as the old block is freed. An empty rectangle or a failed
  // allocation then leaves 0, which update_step takes as no saved region, instead of a pointer to
  // freed memory.
  far_wr32(slot, 0);
  const uint16_t size = gfx_rect_size(w, h);
  if (size == 0) return;
  const far_ptr block = dos_alloc(size, 0, 0);
  far_wr32(slot, block);
  if (block != 0) gfx_get_rect(block, x, y, w, h);
}

// ---- Loads and text slots --------------------------------------------------------------

void load_op(uint16_t op, uint16_t text) {
  switch (op) {
    case 0xF01F:
      scr_load(text, 0);
      if (!ttm_in_flight()) ttm_save_bg();
      return;
    case 0xF02F:
      if (const far_ptr slot = bmp_slot()) {
        bmp_free(far_rd16(slot));
        // Cleared before the load starts, so the slot does not name the freed bitmap set while
        // bmp_load runs.
        far_wr16(slot, 0);
        far_wr16(slot, bmp_load(text));
      }
      return;
    case 0xF04F:
      if (const far_ptr slot = ttr_font_slot()) {
        font_free(static_cast<int16_t>(far_rd16(slot)));
        far_wr16(slot, 0);
        const int16_t font = font_load(text);
        far_wr16(slot, static_cast<uint16_t>(font));
        gfx_font_select(font);
      }
      return;
    case 0xF05F:
      if (const far_ptr slot = pal_slot()) {
        const far_ptr old = far_rd32(slot);
        // The pending pointer may refer to the palette about to be freed. It must be dropped
        // first, or make_pending_current would pass freed memory to pal_set.
        if (old != 0 && old == ds_rd32(ttr_var(G_ttm_pending_pal))) ds_wr32(ttr_var(G_ttm_pending_pal), 0);
        pal_free(old);
        far_wr32(slot, 0);
        const far_ptr pal = pal_load(text);
        far_wr32(slot, pal);
        // The loaded palette is only marked as pending; it becomes current at the next fade,
        // 0x0400 or ttm_apply_pal.
        ds_wr32(ttr_var(G_ttm_pending_pal), pal);
      }
      return;
    case 0xF08F:
      if (ttr_vrd(G_ttm_mtx_open) != 0) mtx_close();
      // The result of the load doubles as the open flag, so 0 makes 0xA704, 0x2032 and 0x00E0 do
      // nothing.
      vwri(G_ttm_mtx_open, bmp_mtx_load(text));
      return;
    default:
      return;
  }
}

void text_slot_op(uint16_t op, uint16_t text) {
  // The third hex digit after the F is the slot number: 0xF12F gives 0x20 >> 4 = 2.
  const int n = (op - 0xF10F) >> 4;
  if (n >= TTM_TEXT_SLOTS) return;  // slot 9 lies outside the table
  const uint16_t slots = ttr_var(G_ttm_str_slot);
  const uint16_t buf = ds_rd16(static_cast<uint16_t>(slots + 2 * n));
  if (buf != 0) {
    uint16_t i = 0;
    // Copies at most TTM_ARGBUF_BYTES - 1 characters, and a longer text is cut and ended in the
    // last byte. Each slot's buffer must therefore hold TTM_ARGBUF_BYTES.
    for (; i + 1 < TTM_ARGBUF_BYTES; ++i) {
      const uint8_t c = ds_rd8(static_cast<uint16_t>(text + i));
      ds_wr8(static_cast<uint16_t>(buf + i), c);
      if (c == 0) break;
    }
    if (i + 1 == TTM_ARGBUF_BYTES) ds_wr8(static_cast<uint16_t>(buf + i), 0);
  }
  // Filling a slot empties all the later ones, even when slot n has no buffer, so a script must
  // fill its slots in rising order.
  for (int k = n + 1; k < TTM_TEXT_SLOTS; ++k)
    if (const uint16_t later = ds_rd16(static_cast<uint16_t>(slots + 2 * k))) ds_wr8(later, 0);
}

// ---- The frame run ------------------------------------------------------------------------

struct operands {
  // Seven words are read for each instruction whatever its size. Entries past its own operands
  // hold the script words that follow and mean nothing to it.
  int16_t a[7];
};

int16_t run_frame(int16_t frame);

// Gosubs run so far under the outermost frame (host-side bookkeeping).
int32_t g_gosub_calls = 0;

void gosub(int16_t a1, int16_t a2, int16_t a3) {
  const int16_t depth = vrdi(G_ttm_gosub_depth);
  // Two limits are needed: the depth bounds the nesting, and the call count bounds the total work
  // of frames that each gosub several times. Past either limit the gosub is passed over without an
  // error.
  if (depth >= TTM_GOSUB_MAX_DEPTH || g_gosub_calls >= TTM_GOSUB_MAX_CALLS) return;
  ++g_gosub_calls;
  vwri(G_ttm_gosub_depth, static_cast<int16_t>(depth + 1));
  vwri(G_ttm_gosub_dx, a1);
  vwri(G_ttm_gosub_dy, a2);
  const bool purge_before = ttr_vrd(G_ttm_purge) != 0;
  if (ttm_rec_ptr() != 0) {
    // a3 is a tag, not a frame number; an unknown tag runs nothing.
    const int16_t f = ttm_find_tag(a3);
    if (f >= 0) run_frame(f);
  }
  // A purge request raised inside the called frame ends with it, while one already pending before
  // the gosub is kept.
  if (!purge_before && ttr_vrd(G_ttm_purge) != 0) vwr(G_ttm_purge, 0);
  vwri(G_ttm_gosub_depth, depth);
}

// The update step after a drawing instruction.
void update_step(uint16_t op, const operands& o) {
  const int16_t a1 = o.a[0], a2 = o.a[1], a3 = o.a[2], a4 = o.a[3], a5 = o.a[4], a6 = o.a[5];
  if (op == 0xA002) return ttm_update_rect(a1, a2, 8, 1);
  if (op == 0xA0A4) {
    // The two points may come in either order. Points (30, 5) and (10, 9) give x 10, y 5, width 28
    // and height 6.
    return ttm_update_rect(std::min(a1, a3), std::min(a2, a4), static_cast<int16_t>(std::abs(a1 - a3) + 8),
                           static_cast<int16_t>(std::abs(a2 - a4) + 2));
  }
  if (op == 0xA404 || op == 0xA424) {
    // The rectangle reaches past the operands on both sides: x 100 with width 40 is reported as x
    // 80 with width 88.
    return ttm_update_rect(static_cast<int16_t>(a1 - 20), a2, static_cast<int16_t>(a3 + 48),
                           static_cast<int16_t>(a4 + 1));
  }
  // The mask ignores the third digit, so 0xA504, 0xA514 and the like are handled alike. For this
  // group a4 is the bitmap slot and a3 the image within the set.
  if ((op & 0xFF0F) == 0xA504 || (op & 0xFF0F) == 0xA505 || (op & 0xFF0F) == 0xA506 || op == 0xA5A7) {
    const far_ptr slot = slot_addr(TTM_REC_BMP, TTM_BMP_SLOTS, 2, a4);
    const uint16_t set = slot ? far_rd16(slot) : 0;
    // The image number comes from the script, so it is checked against the set's count before the
    // set's table of word pointers is indexed.
    if (set == 0 || a3 < 0 || a3 >= bmp_count(set)) return;
    const uint16_t frame = ds_rd16(static_cast<uint16_t>(set + 2 * a3));
    if (frame == 0) return;
    if (op == 0xA5A7) {
      const uint16_t saved = dg_sp;
      const uint16_t box = stk_alloc(8);
      gfx_last_bbox(box, static_cast<uint16_t>(box + 2), static_cast<uint16_t>(box + 4),
                    static_cast<uint16_t>(box + 6));
      const auto right_x = static_cast<int16_t>(ds_rd16(box)), top_y = static_cast<int16_t>(ds_rd16(box + 2u));
      const auto left_x = static_cast<int16_t>(ds_rd16(box + 4u)), bottom_y = static_cast<int16_t>(ds_rd16(box + 6u));
      // The four words must be read before this line gives their stack space back.
      dg_sp = saved;
      // The corner named rot_iR holds the smallest x, rot_iL the largest.
      return ttm_update_rect(right_x, top_y, static_cast<int16_t>(left_x - right_x),
                             static_cast<int16_t>(bottom_y - top_y));
    }
    if ((op & 0xFF0F) == 0xA506) return ttm_update_rect(a1, a2, a5, a6);
    // The stored width may be negative, so its absolute value is used; a width of 0 reports
    // nothing.
    const auto w = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(frame + BMF_W)));
    if (w == 0) return;
    return ttm_update_rect(a1, a2, static_cast<int16_t>(std::abs(w)),
                           static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(frame + BMF_H)) + 2));
  }
  if (op == 0xA601) {
    // Here a1 is a region number. The rectangle comes from the fields that save_region stored, and
    // only if a block is still held.
    if (ttm_rec_ptr() == 0 || a1 < 0 || a1 >= TTM_REGION_SLOTS) return;
    if (far_rd32(ttr_far_at(ttm_rec_ptr(), TTM_REC_REGION + 4u * a1)) == 0) return;
    auto field = [&](uint16_t base) {
      return static_cast<int16_t>(far_rd16(ttr_far_at(ttm_rec_ptr(), base + 2u * a1)));
    };
    return ttm_update_rect(field(TTM_REC_REGION_X), field(TTM_REC_REGION_Y), field(TTM_REC_REGION_W),
                           field(TTM_REC_REGION_H));
  }
  if (op == 0xA704) {
    if (ttr_vrd(G_ttm_mtx_open) != 0) ttm_update_rect(a1, a2, a3, a4);
    return;
  }
  if (op == 0xAF02) return;
  if (op == TTM_OP_POLY_A || op == TTM_OP_POLY_B) return ttm_update_rect(0, 0, scr_w(), scr_h());
  ttm_update_rect(a1, a2, static_cast<int16_t>(a3 + 8), static_cast<int16_t>(a4 + 2));
}

// The operands are taken by value because the gosub offset changes them. Drawing and update_step
// use the same shifted copy, so the reported rectangle matches what was drawn.
void draw_instruction(uint16_t op, operands o) {
  // The excluded instructions have no position in their first operand: 0xA601 holds a region
  // number there and the polygons their corner count, which an offset would spoil.
  if (vrdi(G_ttm_gosub_depth) > 0 && op != 0xA601 && op != TTM_OP_POLY_A && op != TTM_OP_POLY_B) {
    const int16_t dx = vrdi(G_ttm_gosub_dx), dy = vrdi(G_ttm_gosub_dy);
    o.a[0] = static_cast<int16_t>(o.a[0] + dx);
    o.a[1] = static_cast<int16_t>(o.a[1] + dy);
    // This is the instruction with a second point in a3 and a4, so both ends must move together.
    if (op == 0xA0A4) {
      o.a[2] = static_cast<int16_t>(o.a[2] + dx);
      o.a[3] = static_cast<int16_t>(o.a[3] + dy);
    }
  }
  ttm_draw_op(o.a[0], o.a[1], o.a[2], o.a[3], o.a[4], o.a[5], o.a[6], ttr_var(G_ttm_argbuf));
  if (!ttm_in_flight()) update_step(ttr_vrd(G_ttm_op), o);
}

void control_op(uint16_t op, const operands& o) {
  const int16_t a1 = o.a[0], a2 = o.a[1], a3 = o.a[2], a4 = o.a[3];
  // The skip flag holds back drawing, loading and freeing, but the selections of slots, colours
  // and clip are still written, so instructions after the skipped part find the right context.
  const bool skip = skipping();
  switch (op) {
    case 0x0020: if (!skip) ttm_save_bg(); return;
    case 0x0070:
      if (const far_ptr slot = pal_slot(); slot && !skip) {
        const far_ptr pal = far_rd32(slot);
        // Dropped before the free for the same reason as in load_op.
        if (pal == ds_rd32(ttr_var(G_ttm_pending_pal))) ds_wr32(ttr_var(G_ttm_pending_pal), 0);
        pal_free(pal);
        far_wr32(slot, 0);
      }
      return;
    case 0x0080:
      if (const far_ptr slot = bmp_slot(); slot && !skip) {
        bmp_free(far_rd16(slot));
        far_wr16(slot, 0);
      }
      return;
    case 0x0090:
      if (const far_ptr slot = ttr_font_slot(); slot && !skip) {
        font_free(static_cast<int16_t>(far_rd16(slot)));
        far_wr16(slot, 0);
      }
      return;
    case 0x00C0:
      if (const int16_t r = region_index(); r >= 0 && !skip && ttm_rec_ptr() != 0) {
        const far_ptr slot = ttr_far_at(ttm_rec_ptr(), TTM_REC_REGION + 4u * r);
        if (const far_ptr block = far_rd32(slot)) dos_free(block);
        far_wr32(slot, 0);
      }
      return;
    case 0x00E0: if (!skip && ttr_vrd(G_ttm_mtx_open) != 0) mtx_close(); return;
    case 0x0110: vwr(G_ttm_purge, 1); return;
    case 0x0400:
      if (skip || !dac_on()) return;
      pal_cycle_block(-1, 0, 0);
      make_pending_current();
      vwr(G_ttm_cyc_on, 0);
      return;
    case 0x0500: vwr(G_ttm_no_restore, 1); return;
    case 0x0510: vwr(G_ttm_no_restore, 0); return;
    case 0x1011: gfx_entry25(static_cast<uint16_t>(a1)); return;
    case 0x1021: vwri(G_ttm_delay, a1); return;
    case 0x1031: ttm_ctx_wr16(TTM_CTX_1031, static_cast<uint16_t>(a1)); return;
    case 0x1041: vwri(G_ttm_1041, a1); return;
    case 0x1051: ttm_ctx_wr16(TTM_CTX_BMP, static_cast<uint16_t>(a1)); return;
    case 0x1061:
      ttm_ctx_wr16(TTM_CTX_PAL, static_cast<uint16_t>(a1));
      if (!skip) {
        const far_ptr slot = slot_addr(TTM_REC_PAL, TTM_PAL_SLOTS, 4, a1);
        const far_ptr pal = slot ? far_rd32(slot) : 0;
        ds_wr32(ttr_var(G_ttm_pending_pal), pal);
        // With this adapter value the selected palette takes effect at once; otherwise it stays
        // pending.
        if (drv_rd8(DRV_ADAPTER) == 4) make_pending_current();
      }
      return;
    case 0x1071: {
      ttm_ctx_wr16(TTM_CTX_FONT, static_cast<uint16_t>(a1));
      const far_ptr slot = slot_addr(TTM_REC_FONT, TTM_FONT_SLOTS, 2, a1);
      // A slot number out of range, or no record, selects font 0.
      gfx_font_select(slot ? static_cast<int16_t>(far_rd16(slot)) : 0);
      return;
    }
    case 0x1121: ttm_ctx_wr16(TTM_CTX_REGION, static_cast<uint16_t>(a1)); return;
    // Only the target is recorded, as a frame index or -1 for an unknown tag. run_frame carries on
    // with the next instruction.
    case TTM_OP_GOTO: vwri(G_ttm_goto, ttm_find_tag(a1)); return;
    case 0x2002:
      // Colours are kept twice, in the context and in the driver, and both copies must be written
      // together. The clip rectangle in 0x4004 follows the same rule.
      ttm_ctx_wr8(TTM_CTX_DRAW_COL, static_cast<uint8_t>(a1));
      drv_wr8(DRV_DRAW_COL, static_cast<uint8_t>(a1));
      drv_wr8(DRV_TEXT_FG, static_cast<uint8_t>(a1));
      ttm_ctx_wr8(TTM_CTX_FILL_COL, static_cast<uint8_t>(a2));
      drv_wr8(DRV_FILL_COL, static_cast<uint8_t>(a2));
      return;
    case 0x2012: if (prog_current_id() == PROG_LM) ttm_hook(a1); return;  // the intro's hook is empty
    case 0x2022: {
      if (skip) return;
      // Picks a delay from a1 up to but not including a2: with 10 and 20 the divisor is 10, so a
      // random word of 37 leaves 7 and gives 17. Equal operands make the divisor 0 and go to
      // div_unreachable.
      const auto divisor = static_cast<uint16_t>(a2 - a1);
      const uint16_t r = ttm_rand();
      const uint16_t rem = divisor == 0 ? static_cast<uint16_t>(div_unreachable("DIV by zero")) : r % divisor;
      vwri(G_ttm_delay, static_cast<int16_t>(a1 + std::abs(static_cast<int16_t>(rem))));
      return;
    }
    case 0x2032: if (!skip && ttr_vrd(G_ttm_mtx_open) != 0) mtx_scroll(a1, a2); return;
    case 0x2302: case 0x2312: case 0x2322: {
      if (!dac_on()) return;
      // The third digit is the cycle range: 0x2302, 0x2312 and 0x2322 set the bounds of ranges 0,
      // 1 and 2.
      const int i = (op >> 4) & 0x0F;
      ds_wr16(static_cast<uint16_t>(ttr_var(G_ttm_cyc_first) + 2 * i), static_cast<uint16_t>(a1));
      ds_wr16(static_cast<uint16_t>(ttr_var(G_ttm_cyc_last) + 2 * i), static_cast<uint16_t>(a2));
      return;
    }
    case 0x2402: if (!skip && dac_on()) cycle_start(a1, a2); return;
    case TTM_OP_GOSUB: gosub(a1, a2, a3); return;
    case 0x3103:
      if (skip) return;
      ttm_scroll(a1, a2, a3);
      ttm_update_rect(0, 0, scr_w(), scr_h());
      return;
    case 0x4004:
      ttm_ctx_wr8(TTM_CTX_CLIP_ON, 1);
      ttm_ctx_wr16(TTM_CTX_CLIP_X1, static_cast<uint16_t>(a1));
      ttm_ctx_wr16(TTM_CTX_CLIP_Y1, static_cast<uint16_t>(a2));
      ttm_ctx_wr16(TTM_CTX_CLIP_X2, static_cast<uint16_t>(a3));
      ttm_ctx_wr16(TTM_CTX_CLIP_Y2, static_cast<uint16_t>(a4));
      drv_wr16(DRV_CLIP_X1, static_cast<uint16_t>(a1));
      drv_wr16(DRV_CLIP_Y1, static_cast<uint16_t>(a2));
      drv_wr16(DRV_CLIP_X2, static_cast<uint16_t>(a3));
      drv_wr16(DRV_CLIP_Y2, static_cast<uint16_t>(a4));
      drv_wr8(DRV_CLIP_ON, 1);
      return;
    case 0x4114: if (!skip) fade_out_and_show(a1, a2, a3, a4); return;
    case 0x4124: if (!skip) show_and_fade_in(a1, a2, a3, a4); return;
    case 0x4136: if (dac_on()) timed_fade(a1, a2, a3, a4, o.a[4], o.a[5]); return;
    case 0x4204:
      if (skip || level() <= 2) return;
      ttm_copy_back_to_bg(a1, a2, a3, a4);
      // The copy to the front reads the background page when double buffering is on and the back
      // page otherwise; the line above has just made the two agree in this rectangle.
      upd_add(a1, a2, a3, a4, UPD_COPY,
              static_cast<int16_t>(ttr_vrd(G_ttm_dblbuf) != 0 ? page(DRV_PAGE_BG) : page(DRV_PAGE_BACK)),
              static_cast<int16_t>(page(DRV_PAGE_FRONT)), 0, 0);
      return;
    case 0x4214: if (!skip) save_region(a1, a2, a3, a4); return;
    case 0xB000: if (!skip) scroller_init(); return;
    case 0xB013: scroller_step(a1, a2, a3); return;
    case 0xB606:
      if (skip) return;
      set_read(ttm_page_by_index(o.a[4]));
      set_write(ttm_page_by_index(o.a[5]));
      gfx_copy_rect(a1, a2, a3, a4);
      // The pages are set to front and back here, not to what they were before the copy.
      set_read(page(DRV_PAGE_FRONT));
      set_write(page(DRV_PAGE_BACK));
      return;
    default:
      break;
  }
  if ((op & 0xF000) == 0xF000 && (op & 0x0F) == 0x0F) {
    // The text slots are filled under the skip flag too; the loads are not.
    if (op >= 0xF10F && op <= 0xF19F) return text_slot_op(op, ttr_var(G_ttm_argbuf));
    if (!skip) load_op(op, ttr_var(G_ttm_argbuf));
  }
}

void end_of_frame() {
  // Reached after a gosub's frame too, as that also goes through run_frame, so a full-screen
  // update can be queued before the outer frame ends.
  if (ttm_in_flight() || ttr_vrd(G_ttm_full_dirty) == 0) return;
  if (level() >= 3) {
    const uint8_t clip = drv_rd8(DRV_CLIP_ON);
    // Clipping is off while the full-screen copy is queued, so a clip set by the script does not
    // apply to it; the script's setting is put back afterwards.
    drv_wr8(DRV_CLIP_ON, 0);
    const auto src = static_cast<int16_t>(ttr_vrd(G_ttm_dblbuf) != 0 ? page(DRV_PAGE_BG) : page(DRV_PAGE_BACK));
    upd_add(0, 0, scr_w(), scr_h(), UPD_COPY, src, static_cast<int16_t>(page(DRV_PAGE_FRONT)), 0, 0);
    drv_wr8(DRV_CLIP_ON, clip);
  }
  vwr(G_ttm_full_dirty, 0);
}

int16_t run_frame(int16_t frame) {
  // A depth of 0 marks the outermost frame, where the gosub allowance starts afresh.
  if (vrdi(G_ttm_gosub_depth) <= 0) g_gosub_calls = 0;
  const far_ptr table = RF(TTM_REC_TABLE);
  far_ptr p = far_rd32(ttr_far_at(table, 4u * static_cast<uint16_t>(frame)));
  vwr(G_ttm_skip, ttm_ctx_rd16(TTM_CTX_SKIP));
  vwri(G_ttm_goto, -1);
  // This is the offset of the script's last byte, not the one after it, which is why the size
  // check below subtracts 1.
  const uint16_t end = far_off(RF(TTM_REC_END));
  const bool flight = ttm_in_flight();
  const uint16_t argbuf = ttr_var(G_ttm_argbuf);
  while (p != 0 && far_off(p) <= end) {
    const uint16_t word = far_rd16(p);
    if (word == TTM_OP_END_FRAME) break;
    uint16_t op = word;
    // These two words are moved into the 0xC class so that the switch on the top digit sends them
    // to the sound call. The size is still worked out from the script's own word.
    if (word == TTM_OP_SOUND_1301) op = 0xC051;
    if (word == TTM_OP_SOUND_1311) op = 0xC061;
    vwr(G_ttm_op, op);
    if (!flight) {
      // Set again for each instruction, so a page chosen by one does not carry over to the next.
      set_read(page(DRV_PAGE_BACK));
      set_write(page(DRV_PAGE_BACK));
    }
    operands o{};
    for (int i = 0; i < 7; ++i) o.a[i] = static_cast<int16_t>(far_rd16(ttr_far_at(p, 2u + 2u * i)));
    // The instruction's size from the script word; nibbles 8-E step as words.
    int32_t size = ttm_instr_size(p, end);
    // Without a size from ttm_instr_size the low digit counts the operand words: 0x4114 takes 2 +
    // 2 * 4 = 10 bytes.
    if (size == 0) size = 2 + 2 * (word & 0x0F);
    if (size < 0 || far_off(p) + static_cast<uint32_t>(size) - 1 > end) break;  // runs past the script
    if (word == TTM_OP_POLY_A || word == TTM_OP_POLY_B) {
      // The corners pass through the argument buffer: x values, then y values.
      const auto n = static_cast<uint16_t>(o.a[0]);
      // The corners start after the opcode and the count, at 4 bytes each.
      const far_ptr corners = ttr_far_at(p, 4);
      p = ttr_far_at(p, static_cast<uint32_t>(size));
      // p has already moved on, so a polygon with too many corners is passed over and the script
      // continues behind it. The limit also keeps the copy within the argument buffer.
      if (n > TTM_POLY_MAX_CORNERS) continue;
      for (uint16_t i = 0; i < 4 * n; ++i) ds_wr8(static_cast<uint16_t>(argbuf + i), far_rd8(ttr_far_at(corners, i)));
    } else {
      // The text must be copied before p moves, because the handlers read it from the argument
      // buffer.
      if ((word & 0x0F) == TTM_NIBBLE_STRING) ttm_copy_arg(0, ttr_far_at(p, 2));
      p = ttr_far_at(p, static_cast<uint32_t>(size));
    }
    switch (op >> 12) {
      case 0xA: draw_instruction(op, o); break;
      case 0xC:
        // The sound operations lie with the sound player, reached as the
        // DOS program reaches them.
        if (!flight && !skipping())
          codeptr_call(codeptr_far_shared(F_ttm_sound_op), o.a[0], o.a[1], o.a[2], o.a[3], argbuf);
        break;
      default:
        if (!flight || kv_op(op)) control_op(op, o);
        break;
    }
  }
  end_of_frame();
  // The result is 1 even if the script broke off early.
  return 1;
}

bool frame_runnable(int16_t frame) {
  // The record must be tested first, since the frame count and the table are read through it.
  if (ttm_rec_ptr() == 0 || frame < 0 || frame >= static_cast<int16_t>(RW(TTM_REC_FRAMES))) return false;
  return far_rd32(ttr_far_at(RF(TTM_REC_TABLE), 4u * static_cast<uint16_t>(frame))) != 0;
}

}  // namespace

// ---- Interfaces ------------------------------------------------------------------------

uint16_t ttm_ctx_rd16(uint16_t field) {
  // Without a context, reads give 0 and the two write functions do nothing, so callers need no
  // test of their own.
  const uint16_t ctx = ttr_vrd(G_ttm_ctx);
  return ctx == 0 ? 0 : ds_rd16(static_cast<uint16_t>(ctx + field));
}
void ttm_ctx_wr16(uint16_t field, uint16_t v) {
  if (const uint16_t ctx = ttr_vrd(G_ttm_ctx)) ds_wr16(static_cast<uint16_t>(ctx + field), v);
}
void ttm_ctx_wr8(uint16_t field, uint8_t v) {
  if (const uint16_t ctx = ttr_vrd(G_ttm_ctx)) ds_wr8(static_cast<uint16_t>(ctx + field), v);
}
bool ttm_in_flight() { return prog_current_id() == PROG_KV; }

int16_t ttm_run(int16_t frame) {
  if (!frame_runnable(frame)) return 0;
  run_frame(frame);
  ttm_apply_pal();
  return 1;
}

// Checks only that a record is present; the caller must pass a frame that exists, or use
// ttm_run_frame_checked.
int16_t ttm_run_frame(int16_t frame) {
  if (ttm_rec_ptr() == 0) return 0;
  return run_frame(frame);
}

int16_t ttm_run_frame_checked(int16_t frame) { return frame_runnable(frame) ? run_frame(frame) : 0; }

void ttm_apply_pal() {
  make_pending_current();
  // Clearing the pointer makes the palette take effect once, so later frames do not set it again.
  ds_wr32(ttr_var(G_ttm_pending_pal), 0);
}

void ttm_cycle_add(int16_t i, int16_t direction) {
  const auto first = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(ttr_var(G_ttm_cyc_first) + 2 * i)));
  const auto last = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(ttr_var(G_ttm_cyc_last) + 2 * i)));
  // Both bounds belong to the range: 16 to 31 gives 16 colours.
  pal_cycle_block(first, static_cast<int16_t>(last - first + 1), direction);
}

void ttm_copy_back_to_bg(int16_t x, int16_t y, int16_t w, int16_t h) {
  if (level() < 3) return;
  // The caller's pages are put back afterwards, so this can be used in the middle of other
  // drawing.
  const uint16_t read = page(DRV_PAGE_READ), write = page(DRV_PAGE_WRITE);
  set_read(page(DRV_PAGE_BACK));
  set_write(page(DRV_PAGE_BG));
  gfx_copy_rect(x, y, w, h);
  set_read(read);
  set_write(write);
}

int16_t ttm_find_tag(int16_t t) {
  if (ttm_rec_ptr() == 0) return -1;
  const far_ptr table = RF(TTM_REC_TABLE);
  if (table == 0) return -1;
  const uint16_t count = RW(TTM_REC_FRAMES);
  // The entry at index count is looked at too, and a null entry ends the search. If a tag occurs
  // twice, the lowest frame wins.
  for (uint16_t i = 0; i <= count; ++i) {
    const far_ptr p = far_rd32(ttr_far_at(table, 4u * i));
    if (p == 0) break;
    const uint16_t op = far_rd16(p);
    if ((op == TTM_OP_TAG || op == TTM_OP_CONTEXT) && far_rd16(ttr_far_at(p, 2)) == static_cast<uint16_t>(t))
      return static_cast<int16_t>(i);
  }
  return -1;
}

uint16_t ttm_copy_arg(int16_t n, far_ptr src) {
  const uint16_t buf = ttr_var(G_ttm_argbuf);
  uint16_t i = 0;
  if (n == 0) {
    for (; i + 1 < TTM_ARGBUF_BYTES; ++i) {
      const uint8_t c = far_rd8(ttr_far_at(src, i));
      if (c == 0) break;
      ds_wr8(static_cast<uint16_t>(buf + i), c);
    }
  } else if (n > 0 && n < scr_h()) {
    // A positive n copies that many bytes, zeros included. A negative n, or one not below the
    // screen height, leaves an empty string.
    for (; i < n && i + 1 < TTM_ARGBUF_BYTES; ++i) ds_wr8(static_cast<uint16_t>(buf + i), far_rd8(ttr_far_at(src, i)));
  }
  // Both loops stop with i at most TTM_ARGBUF_BYTES - 1, so the final zero always fits.
  ds_wr8(static_cast<uint16_t>(buf + i), 0);
  return buf;
}

far_ptr ttm_cur_font_ptr() { return ttr_font_slot(); }

uint16_t ttm_page_by_index(int16_t i) {
  if (i == 0) return page(DRV_PAGE_FRONT);
  if (i == 2) return page(DRV_PAGE_BG);
  // Any index other than 0 and 2 means the back page, so a wrong number from a script still gives
  // a valid page.
  return page(DRV_PAGE_BACK);
}
