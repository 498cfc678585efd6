// The landing signal officer's box: his picture (a bitmap set of the
// player's side) in the top right corner while the carrier landing
// guidance gives a signal, erased from both flipped pages once it ends.
#include "core/mem.h"
#include "dos/res_bitmap.h"
#include "dos/res_name.h"
#include "flight/cockpit.h"
#include "flight/kv_seam.h"
#include "gfx/bmp_ems.h"
#include "gfx/gfx_driver.h"
#include "gfx/pages.h"
#include "sim/object_rec.h"

namespace {

uint16_t lso_at(uint16_t field) { return static_cast<uint16_t>(KV_LSO_STATE + field); }

// Frame i of the set, or 0 when the set has no such frame.
uint16_t lso_set_frame(uint16_t set, int16_t i) {
  if (set == 0 || i < 0 || i >= kv_bmp_count(set)) return 0;
  return ds_rd16(static_cast<uint16_t>(set + 2 * i));
}

}  // namespace

void lso_load() {
  const uint16_t plane = ds_rd16(KV_PLAYER_PLANE);
  const uint16_t name = ds_rd8(static_cast<uint16_t>(plane + PL_SIDE)) == 1 ? KV_LSO_NAME_SIDE1 : KV_LSO_NAME_OTHER;
  ds_wr16(KV_LSO_SET, bmp_load_ems(res_name(name, KV_LSO_KIND)));
}

void lso_free() {
  bmp_free_ems(ds_rd16(KV_LSO_SET));
  ds_wr16(KV_LSO_SET, 0);
}

void lso_reset() {
  ds_wr16(lso_at(0), 0);
  ds_wr8(lso_at(LSO_PAGES), 0);
  ds_wr16(lso_at(LSO_WORD3), 0);
  ds_wr16(lso_at(LSO_SIGNAL), 0xFFFF);
}

void lso_erase() {
  const uint8_t pages = ds_rd8(lso_at(LSO_PAGES));
  if (static_cast<int16_t>(ds_rd16(lso_at(LSO_SIGNAL))) != -1 || pages == 0) return;
  pages_bg_to_back();
  gfx_copy_rect(LSO_X, LSO_Y, LSO_W, LSO_H);
  ds_wr8(lso_at(LSO_PAGES), static_cast<uint8_t>(pages - 1));
}

void lso_draw() {
  const auto signal = static_cast<int16_t>(ds_rd16(lso_at(LSO_SIGNAL)));
  if (signal < 0) return;
  if (ds_rd8(KV_COCKPIT_VIEW_FLAG) != 0 && kv_seam().view_get() != 0) return;
  const uint16_t set = ds_rd16(KV_LSO_SET);
  if (set != 0) {
    if (const uint16_t box = lso_set_frame(set, 0)) bmp_draw_ems_flip(box, LSO_X, LSO_Y, 0);
    int16_t index = static_cast<int16_t>(signal + 1);
    uint16_t flags = 0;
    if (signal == 4) index = 5;
    if (signal == 7) index = 5, flags = 2;
    if (signal == 1) index = 2, flags = 2;
    // A signal beyond the set's frames draws no figure.
    if (const uint16_t figure = lso_set_frame(set, index)) {
      const auto w = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(figure + FRAME_W)));
      const auto h = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(figure + FRAME_H)));
      bmp_draw_ems_flip(figure, static_cast<int16_t>(LSO_FIGURE_X - w / 2),
                        static_cast<int16_t>(LSO_FIGURE_BOTTOM - h), flags);
    }
  }
  ds_wr8(lso_at(LSO_PAGES), 2);
}
