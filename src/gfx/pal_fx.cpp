// Palette effects, the frame presentation, the cockpit palettes and the
// recorder's banner.
#include "gfx/pal_fx.h"

#include <algorithm>

#include "core/host/host.h"
#include "core/mem.h"
#include "dos/kv_memory.h"
#include "dos/res_font.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_prim.h"
#include "gfx/pages.h"
#include "gfx/pal.h"

// Keeps a near block of palette effects, each pulling ranges of colours toward a target colour by
// its own level, and rebuilds a work palette from the base on each update. pal_fx_create must come
// first, as the effect calls do nothing without a block. pal_fx_update moves the levels, blends
// the records in index order and queues the work palette, which frame_present sends to the DAC
// after the flip. The cockpit palettes overwrite the base colours and force an update, while the
// banner fades the DAC directly. Calls into other modules go through this table of services.
pal_fx_services pal_fx_svc{};

namespace {

uint16_t pf_at(uint16_t base, uint32_t off) { return static_cast<uint16_t>(base + off); }
uint16_t block() { return ds_rd16(KV_PAL_FX_BLOCK); }
uint16_t capacity(uint16_t b) { return ds_rd16(pf_at(b, PFX_CAPACITY)); }
int16_t used(uint16_t b) { return static_cast<int16_t>(ds_rd16(pf_at(b, PFX_USED))); }
uint16_t record(uint16_t b, uint16_t i) { return pf_at(b, PFX_RECORDS + uint32_t{i} * PALETTE_EFFECT_BYTES); }
int16_t rd_i16(uint16_t off) { return static_cast<int16_t>(ds_rd16(off)); }
void wr_i16(uint16_t off, int16_t v) { ds_wr16(off, static_cast<uint16_t>(v)); }

// The record of effect i, or 0 when there is no block or i is not below
// its capacity.
uint16_t checked_record(uint16_t i) {
  const uint16_t b = block();
  if (b == 0 || i >= capacity(b)) return 0;
  return record(b, i);
}

// This wrapper and those below test their entry when called, so the table may be filled at any
// time before first use; an empty entry stops the program with its name.
int16_t svc_dt_scale(int16_t x) {
  if (!pal_fx_svc.dt_scale) host_fatal("dt_scale is not ported");
  return pal_fx_svc.dt_scale(x);
}
int16_t svc_clamp(int16_t v, int16_t lo, int16_t hi) {
  if (!pal_fx_svc.clamp) host_fatal("clamp is not ported");
  return pal_fx_svc.clamp(v, lo, hi);
}
void svc_timeout_start(uint16_t rec, uint16_t duration) {
  if (!pal_fx_svc.timeout_start) host_fatal("timeout_start is not ported");
  pal_fx_svc.timeout_start(rec, duration);
}
int16_t svc_mouse_show() {
  if (!pal_fx_svc.vcr_panel_mouse_show) host_fatal("vcr_panel_mouse_show is not ported");
  return pal_fx_svc.vcr_panel_mouse_show();
}
void svc_mouse_hide() {
  if (!pal_fx_svc.vcr_panel_mouse_hide) host_fatal("vcr_panel_mouse_hide is not ported");
  pal_fx_svc.vcr_panel_mouse_hide();
}
void svc_banner_text(uint16_t text) {
  if (!pal_fx_svc.banner_text) host_fatal("banner_text is not ported");
  pal_fx_svc.banner_text(text);
}
void svc_item_center(uint16_t colour) {
  if (!pal_fx_svc.item_center) host_fatal("item_center is not ported");
  pal_fx_svc.item_center(colour);
}
void svc_poll_panel() {
  if (!pal_fx_svc.vcr_poll_panel) host_fatal("vcr_poll_panel is not ported");
  pal_fx_svc.vcr_poll_panel();
}

// The pending upload becomes the whole work palette unless one is pending.
void queue_upload(uint16_t b) {
  if (ds_rd16(KV_PAL_PENDING) != 0) return;
  // Only the address is queued. The colours are read when frame_present uploads them, so the block
  // must still be in place then.
  ds_wr16(KV_PAL_PENDING, pf_at(b, PFX_WORK));
  ds_wr16(KV_PAL_PENDING_FIRST, 0);
  ds_wr16(KV_PAL_PENDING_COUNT, 256);
}

// Starting again from the base keeps the blends of earlier frames from piling up.
void base_to_work(uint16_t b) {
  const far_ptr base = ds_rd32(pf_at(b, PFX_BASE));
  for (uint16_t i = 0; i < PAL_BYTES; ++i)
    ds_wr8(pf_at(b, PFX_WORK + i), far_rd8(base + i));
}

// Moves the current level of record r one frame; true when its whole part
// changed. Computed in 32 bits: a rise near the top of the range stops at
// the target instead of wrapping.
bool move_level(uint16_t r) {
  // Levels are fixed point with 8 fraction bits, so 0200h is a whole level of 2.
  const int32_t v = rd_i16(pf_at(r, PE_LEVEL)), target = rd_i16(pf_at(r, PE_TARGET));
  int32_t n = v;
  if (ds_rd8(pf_at(r, PE_ENABLED))) {
    if (v < target) {
      const uint16_t rise = ds_rd16(pf_at(r, PE_RISE));
      // A rate of 0 means no ramp: the level jumps straight to the target.
      n = rise ? std::min(target, v + svc_dt_scale(static_cast<int16_t>(rise))) : target;
    } else if (v > target) {
      const uint16_t fall = ds_rd16(pf_at(r, PE_FALL));
      n = fall ? std::max(target, v - svc_dt_scale(static_cast<int16_t>(fall))) : target;
    }
  } else if (v != 0) {
    // A disabled effect ignores its target and sinks to 0 at its fall rate, so it fades out
    // instead of vanishing.
    const uint16_t fall = ds_rd16(pf_at(r, PE_FALL));
    if (fall) {
      const int32_t step = svc_dt_scale(static_cast<int16_t>(fall));
      n = v < step ? 0 : v - step;
    } else {
      n = 0;
    }
  }
  wr_i16(pf_at(r, PE_LEVEL), static_cast<int16_t>(n));
  // Blending uses only the whole part, so 01F0h to 0210h counts as a change and 0210h to 0230h
  // does not.
  return (v >> 8) != (n >> 8);
}

// Pulls the colours of record r's ranges toward its target colour by the
// delta table of its whole level. Colours past the work palette's 256 are
// skipped, as is a record whose colour index lies past it; differences are
// taken within the table's -63..63.
void apply_record(uint16_t b, uint16_t r) {
  uint8_t target[3];
  if (ds_rd8(pf_at(r, PE_DIRECT))) {
    for (int c = 0; c < 3; ++c) target[c] = ds_rd8(pf_at(r, PE_COLOUR + c));
  } else {
    const uint16_t index = ds_rd16(pf_at(r, PE_COLOUR));
    if (index > 255) return;
    // An indexed target is read from the work palette, so it already includes what earlier records
    // did to that colour.
    for (int c = 0; c < 3; ++c) target[c] = ds_rd8(pf_at(b, PFX_WORK + index * 3u + c));
  }
  const int16_t whole = static_cast<int16_t>(rd_i16(pf_at(r, PE_LEVEL)) >> 8);
  for (int k = 0; k < PE_RANGE_COUNT; ++k) {
    const uint16_t first = ds_rd16(pf_at(r, PE_RANGES + 4 * k)), last = ds_rd16(pf_at(r, PE_RANGES + 4 * k + 2));
    // A last colour of 0 ends the list, so ranges after it are not looked at.
    if (last == 0) break;
    if (whole < 1) continue;
    // The delta table is shared and costs a rebuild, so the level it was built for is remembered
    // and records at the same level reuse it.
    if (whole != rd_i16(KV_PAL_DELTA_LEVEL)) {
      pal_fx_build_delta(whole);
      wr_i16(KV_PAL_DELTA_LEVEL, whole);
    }
    // The 32-bit counter lets the loop end even when last is FFFFh.
    for (uint32_t colour = first; colour <= last && colour < 256; ++colour)
      for (int c = 0; c < 3; ++c) {
        const uint16_t comp = pf_at(b, PFX_WORK + colour * 3 + c);
        const int value = ds_rd8(comp);
        // At level 32, a target of 63 and a value of 20 give a difference of 43, the table holds
        // 42 * 32 / 64 = 21, and the component becomes 41.
        const int d = std::clamp(target[c] - value, -PFX_DELTA_MAX, PFX_DELTA_MAX);
        const auto delta = static_cast<int8_t>(ds_rd8(pf_at(b, PFX_DELTA_ZERO + d)));
        ds_wr8(comp, static_cast<uint8_t>(svc_clamp(static_cast<int16_t>(value + delta), 0, 63)));
      }
  }
}

}  // namespace

uint16_t pal_fx_create(uint16_t n, far_ptr base) {
  const uint16_t b = arena_alloc(static_cast<uint16_t>(uint32_t{n} * PALETTE_EFFECT_BYTES + PFX_HEAD_BYTES));
  ds_wr16(pf_at(b, PFX_CAPACITY), n);
  // The base is held by address, so changes to its colours show at the next update that uploads.
  ds_wr32(pf_at(b, PFX_BASE), base);
  ds_wr16(KV_PAL_FX_BLOCK, b);
  return b;
}

int16_t pal_fx_add(uint16_t desc, uint16_t i) {
  const uint16_t r = checked_record(i);
  if (r == 0) return 0;
  for (uint16_t k = 0; k < PALETTE_EFFECT_BYTES; ++k) ds_wr8(pf_at(r, k), ds_rd8(pf_at(desc, k)));
  // The copied record starts switched off at level 0, whatever the descriptor says, until
  // pal_fx_set enables it.
  ds_wr8(pf_at(r, PE_ENABLED), 0);
  wr_i16(pf_at(r, PE_LEVEL), 0);
  const uint16_t b = block();
  // The used count is the highest index plus one: adding effect 4 first makes it 5, and updates
  // then also walk records 0 to 3.
  if (used(b) < static_cast<int32_t>(i) + 1) ds_wr16(pf_at(b, PFX_USED), static_cast<uint16_t>(i + 1));
  return 1;
}

void pal_fx_set(uint16_t i, uint8_t enable, int16_t target) {
  const uint16_t r = checked_record(i);
  if (r == 0) return;
  if (target != PFX_KEEP_TARGET) {
    wr_i16(pf_at(r, PE_TARGET), target);
    // A target of 0 switches the effect off whatever enable says, so it leaves by the fall rate.
    if (target == 0) enable = 0;
  }
  ds_wr8(pf_at(r, PE_ENABLED), enable);
}

int16_t pal_fx_level(uint16_t i) {
  const uint16_t r = checked_record(i);
  return r ? rd_i16(pf_at(r, PE_LEVEL)) : 0;
}

// Changes the records only and queues nothing; effects still enabled climb again from 0 on later
// updates.
void pal_fx_reset_levels() {
  const uint16_t b = block();
  if (b == 0) return;
  for (int16_t i = 0; i < used(b); ++i) wr_i16(pf_at(record(b, static_cast<uint16_t>(i)), PE_LEVEL), 0);
}

void pal_fx_set_base(far_ptr base) {
  const uint16_t b = block();
  if (b != 0) ds_wr32(pf_at(b, PFX_BASE), base);
}

void pal_fx_build_delta(int16_t level) {
  const uint16_t b = block();
  if (b == 0) return;
  for (int d = 1; d <= PFX_DELTA_MAX; ++d) {
    // Scales one less than the difference, so a difference of 1 gives 0. At level 32 a difference
    // of 33 gives 16, stored as +16 above the centre and -16 below it. The centre entry itself is
    // not written.
    const int v = ((d - 1) * level) >> 6;
    ds_wr8(pf_at(b, PFX_DELTA_ZERO + d), static_cast<uint8_t>(v));
    ds_wr8(pf_at(b, PFX_DELTA_ZERO - d), static_cast<uint8_t>(-v));
  }
}

void pal_fx_update(int16_t force) {
  const uint16_t b = block();
  if (b == 0) return;
  base_to_work(b);
  const int16_t n = used(b);
  if (n <= 0) {
    if (force) queue_upload(b);
    return;
  }
  bool changed = false;
  // The compound assignment does not short-circuit, so the remaining levels still move once one
  // has changed.
  for (int16_t i = 0; i < n; ++i) changed |= move_level(record(b, static_cast<uint16_t>(i)));
  if (!force && !changed) return;
  for (int16_t j = 0; j < n; ++j) apply_record(b, record(b, static_cast<uint16_t>(j)));
  queue_upload(b);
}

void pal_fx_show_base() {
  const uint16_t b = block();
  if (b == 0) return;
  base_to_work(b);
  queue_upload(b);
}

void frame_present(int16_t flag) {
  if (flag == 0) return;
  svc_timeout_start(KV_FRAME_TIMEOUT, FRAME_TIMEOUT_TICKS);
  // The mouse is shown before the flip, which takes that call's result, and hidden again at the
  // end, after any palette upload.
  gfx_flip(static_cast<uint16_t>(svc_mouse_show()));
  if (const uint16_t colours = ds_rd16(KV_PAL_PENDING)) {
    dac_write(colours, ds_rd16(KV_PAL_PENDING_FIRST), ds_rd16(KV_PAL_PENDING_COUNT));
    // Clearing the address opens the queue again; queue_upload ignores requests while it is
    // non-zero.
    ds_wr16(KV_PAL_PENDING, 0);
    ds_wr16(KV_PAL_PENDING_FIRST, 0);
    ds_wr16(KV_PAL_PENDING_COUNT, 0);
  }
  svc_mouse_hide();
}

void cockpit_pal_copy(uint16_t name) {
  const far_ptr pal = pal_load(name);
  if (pal == 0) return;
  const far_ptr base = ds_rd32(KV_BASE_PAL);
  // Overwrites the base colours in place, so pointers to that palette stay valid.
  for (uint16_t i = 0; i < PAL_BYTES; ++i) far_wr8(base + i, far_rd8(pal + i));
  pal_free(pal);
  // Forced, because new base colours alone do not count as a level change.
  pal_fx_update(1);
}

void cockpit_pal_korv() { cockpit_pal_copy(KV_COCKPIT_PAL_KORV); }
void cockpit_pal_gunner() { cockpit_pal_copy(KV_COCKPIT_PAL_GUNNER); }

void vcr_message(uint16_t text) {
  // The three buffers come from the near stack and are released together by putting this pointer
  // back.
  const uint16_t saved_sp = dg_sp;
  const uint16_t state = stk_alloc(DRAW_STATE_BYTES);
  const uint16_t saved = stk_alloc(PAL_BYTES);
  const uint16_t scaled = stk_alloc(PAL_BYTES);
  gfx_state_save(state);
  drv_wr8(DRV_CLIP_ON, 0);
  write_front();
  if (text) svc_banner_text(text);
  const bool fade = ds_rd16(KV_BANNER_FADE) != 0;
  if (fade) {
    dac_read(saved, 0, BANNER_COLOURS);
    // Counts down to n = 0, so the last step is black; halfway, a component of 40 is sent as 20.
    // Scaling from the saved colours keeps rounding errors from adding up, and the retrace wait in
    // dac_write paces the steps.
    for (int n = BANNER_FADE_STEPS - 1; n >= 0; --n) {
      for (uint16_t i = 0; i < BANNER_COLOURS * 3; ++i)
        ds_wr8(pf_at(scaled, i), static_cast<uint8_t>(ds_rd8(pf_at(saved, i)) * n / BANNER_FADE_STEPS));
      dac_write(scaled, 0, BANNER_COLOURS);
      svc_poll_panel();
    }
  }
  svc_item_center(BANNER_FILL_COLOUR);
  write_back();
  const int16_t width = drv_rdi16(DRV_SCR_W);
  // The strip is built on the back page and then copied, so the front page never shows it half
  // drawn.
  gfx_rect(0, 0, width, BANNER_ROWS);
  // Without a text the banner stays empty (a null text is never drawn).
  if (text) svc_banner_text(text);
  write_front();
  read_back();
  gfx_copy_rect(0, 0, width, BANNER_ROWS);
  // The colours return only once the finished banner is on the front page.
  if (fade) dac_write(saved, 0, BANNER_COLOURS);
  // Must come before the stack pointer is put back, as the saved state lies in that memory.
  gfx_state_restore(state);
  dg_sp = saved_sp;
}
