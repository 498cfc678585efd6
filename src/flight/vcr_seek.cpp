// Seeking on a tape: the target frame from the panel's seek slider, the
// distance still to play and the progress bar the seek mode draws on the
// front page while frames are played without drawing.
#include <cstdio>

#include "core/mem.h"
#include "flight/kv_seam.h"
#include "flight/sliders.h"
#include "flight/vcr_session.h"
#include "flight/vcr_ui.h"
#include "gfx/gfx_driver.h"

namespace {

constexpr int32_t SEEK_DIVISOR = 40;

}  // namespace

// Returns 1 when frames must be played to reach the slider's target, else 0. Only the target is
// cleared on 0; distance, steps and text keep their old values.
int16_t vcr_seek_setup() {
  const int32_t value = slider_value(SEEK_SLIDER);
  const uint32_t target = static_cast<uint32_t>(value < 0 ? 0 : value) << ds_rd8(KV_SEEK_SHIFT);
  const uint32_t played = ds_rd32(KV_VCR_PLAY_FRAMES);
  // Leaving here when the target is not ahead also keeps the unsigned subtraction below from
  // wrapping, so the stored distance is at least 1.
  if (target <= played) {
    ds_wr32(KV_SEEK_TARGET, 0);
    return 0;
  }
  const uint32_t d = target - played;
  ds_wr32(KV_SEEK_TARGET, target);
  ds_wr32(KV_SEEK_DIST, d);
  ds_wr32(KV_SEEK_STEPS, 0);
  ds_wr32(KV_SEEK_STEP40, d / SEEK_DIVISOR);
  char text[16];
  const int n = std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(target));
  for (int i = 0; i <= n && i < SEEK_TEXT_ROOM; ++i)
    ds_wr8(static_cast<uint16_t>(KV_SEEK_TEXT + i), static_cast<uint8_t>(text[i]));
  return 1;
}

int16_t seek_progress() {
  const auto d = static_cast<int64_t>(ds_rd32(KV_SEEK_DIST));
  // A zero distance would otherwise be the divisor below.
  if (d <= 0) return 0;
  // The fortieth is added as a lead. With a distance of 400 it is 10, so 210 steps leave 200, half
  // of SEEK_CELLS; 0 steps give 410, which the clamp below holds at SEEK_CELLS.
  const int64_t left = d + static_cast<int64_t>(ds_rd32(KV_SEEK_STEP40)) - static_cast<int64_t>(ds_rd32(KV_SEEK_STEPS));
  const int64_t c = left * SEEK_CELLS / d;
  return static_cast<int16_t>(c < 0 ? 0 : c > SEEK_CELLS ? SEEK_CELLS : c);
}

void seek_draw_bar(int16_t cells) {
  kv_seam_t& k = kv_seam();
  k.write_front();
  drv_wr8(DRV_CLIP_ON, 0);
  drv_wr8(DRV_FILL_ON, 1);
  // Each further cell moves the colour boundary one SEEK_BAR_STEP to the left.
  const int16_t lit_from = static_cast<int16_t>(SEEK_BAR_RIGHT - SEEK_BAR_STEP * cells);
  for (int16_t i = 0; i < SEEK_CELLS; ++i) {
    const auto x = static_cast<int16_t>(SEEK_BAR_X + SEEK_BAR_STEP * i);
    const uint8_t colour = x >= lit_from ? SEEK_COL_DONE : SEEK_COL_TODO;
    drv_wr8(DRV_FILL_COL, colour);
    drv_wr8(DRV_DRAW_COL, colour);
    k.gfx_rect(x, SEEK_BAR_Y, SEEK_CELL, SEEK_CELL);
  }
  drv_wr8(DRV_FILL_ON, 0);
  k.write_back();
}
