// The dialog engine's pointer sprite: its frame and the far buffer that
// keeps the back-page pixels under it, and the three routines the
// recorder's panel uses around the page flip (is it drawn, take it off the
// write page, put it back).
#include "core/mem.h"
#include "dos/kv_memory.h"
#include "flight/dialog_engine.h"
#include "flight/dialog_engine_internal.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_sprite.h"
#include "gfx/vga_drv.h"

int16_t pointer_buf_alloc(uint16_t frame) {
  ds_wr16(KV_PTR_FRAME, 0);
  const far_ptr old = ds_rd32(KV_PTR_SAVE_BUF);
  if (old != 0) mem_far_delete(old);
  ds_wr32(KV_PTR_SAVE_BUF, 0);
  if (frame == 0) return 1;
  const auto w = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(frame + BMF_W)));
  const auto h = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(frame + BMF_H)));
  const far_ptr buf = mem_far_new(gfx_rect_size(w, h), 0);
  if (buf == 0) return 0;
  ds_wr32(KV_PTR_SAVE_BUF, buf);
  ds_wr16(KV_PTR_FRAME, frame);
  return 1;
}

int16_t mouse_hide_over() { return ds_rd32(KV_PTR_SAVE_BUF) != 0 && dlg_i16(KV_PTR_SAVED_W) != 0 ? 1 : 0; }

int16_t mouse_over_panel() {
  if (mouse_hide_over() != 0)
    gfx_put_rect(ds_rd32(KV_PTR_SAVE_BUF), dlg_i16(KV_PTR_SAVED_X), dlg_i16(KV_PTR_SAVED_Y), dlg_i16(KV_PTR_SAVED_W),
                 dlg_i16(KV_PTR_SAVED_H));
  return 0;
}

void mouse_show_over() {
  const uint16_t frame = ds_rd16(KV_PTR_FRAME);
  if (mouse_hide_over() != 0 && frame != 0) gfx_sprite_flip(frame, dlg_i16(KV_PTR_SAVED_X), dlg_i16(KV_PTR_SAVED_Y), 0);
}
