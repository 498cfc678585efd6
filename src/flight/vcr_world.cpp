// The recorder's mission-start hooks.
#include "flight/vcr_world.h"

#include "core/mem.h"
#include "flight/director.h"
#include "flight/kv_seam.h"
#include "flight/time_base.h"
#include "flight/vcr_session.h"
#include "gfx/gfx_driver.h"

// Puts the recorder's mission variables in their starting state in two steps: the first zeroes the
// end countdown, the second loads it with 30000.
void vcr_world_reset() {
  ds_wr8(KV_VCR_RECORDING, 1);
  ds_wr16(KV_VCR_END_COUNTDOWN, 0);
  ds_wr16(KV_VCR_4E1A, 0);
  ds_wr32(KV_VCR_REC_FRAMES, 0);
  ds_wr8(KV_VCR_4E02, 0);
  ds_wr16(KV_DIRECTOR, 1);  // the director flag as a word: 88Ch cleared with it
}

void vcr_world_init_hook() {
  redraw_all();
  ds_wr16(KV_VCR_4E56, 0);
  // A screen 200 rows high puts the panel top at row 199.
  kv_seam().set_panel_top(static_cast<int16_t>(drv_rd16(DRV_SCR_H) - 1u));
  kv_seam().controls_reset();
  ds_wr16(KV_VCR_END_COUNTDOWN, VCR_END_COUNTDOWN_START);
  kv_seam().clock_reset();
  ds_wr8(KV_END_DELAY_SUM, 0);
  end_prompt_reset();
}
