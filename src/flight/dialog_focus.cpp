// The dialog engine's items and keyboard focus: the origin rule that places
// items on screen, the hit test (rectangles and diamonds), the focus list
// and its cyclic steps, the snap of a navigation key to the focusable item
// under or nearest the pointer, the neighbour links, and moving the pointer
// to an item.
#include "core/mem.h"
#include "flight/dialog_engine.h"
#include "flight/dialog_engine_internal.h"
#include "flight/kv_seam.h"
#include "flight/pointer_input.h"

namespace {

int16_t df_abs(int v) { return static_cast<int16_t>(v < 0 ? -v : v); }

// The current dialog's item index made current and walked to.
void df_walk_to(int16_t index) {
  dlg_make_current(ds_rd32(KV_DLG_ITEM_PTR), index);
  focus_prev();
}

// Focus-list entry k's item index, or -1 when the list holds none there.
int16_t df_focus_item(int16_t k) {
  const int16_t i = dlg_i16(dlg_focus_at(k));
  return i >= 0 && i < dlg_n_in_arrays() ? i : int16_t{-1};
}

}  // namespace

void item_iter() {
  const far_ptr item = ds_rd32(KV_CUR_ITEM);
  auto x = static_cast<int16_t>(dlg_field16(item, ITEM_X));
  auto y = static_cast<int16_t>(dlg_field16(item, ITEM_Y));
  if (dlg_i16(KV_CUR_INDEX) == 0 || (dlg_field8(item, ITEM_FLAGS) & ITEM_F_ORIGIN) != 0) {
    dlg_set_i16(KV_DLG_ORIGIN_X, x);
    dlg_set_i16(KV_DLG_ORIGIN_Y, y);
  } else {
    x = static_cast<int16_t>(x + dlg_i16(KV_DLG_ORIGIN_X));
    y = static_cast<int16_t>(y + dlg_i16(KV_DLG_ORIGIN_Y));
  }
  dlg_set_i16(KV_CUR_RECT_X, x);
  dlg_set_i16(KV_CUR_RECT_Y, y);
  dlg_set_i16(KV_CUR_RECT_W, static_cast<int16_t>(dlg_field16(item, ITEM_W)));
  dlg_set_i16(KV_CUR_RECT_H, static_cast<int16_t>(dlg_field16(item, ITEM_H)));
}

void item_rect(far_ptr items, int16_t index) {
  dlg_make_current(items, index);
  item_iter();
}

int16_t point_in_item(int16_t x, int16_t y) {
  const int rx = dlg_i16(KV_CUR_RECT_X), ry = dlg_i16(KV_CUR_RECT_Y);
  const int rw = dlg_i16(KV_CUR_RECT_W), rh = dlg_i16(KV_CUR_RECT_H);
  if ((dlg_field8(ds_rd32(KV_CUR_ITEM), ITEM_FLAGS) & ITEM_F_DIAMOND) != 0) {
    const int r = rw >> 1;
    return df_abs(x - (rx + r)) + df_abs(y - (ry + r)) < r ? 1 : 0;
  }
  return x >= rx && x < rx + rw && y >= ry && y < ry + rh ? 1 : 0;
}

void focus_prev() { focus_prev_body(); }

void focus_prev_body() {
  const far_ptr target = ds_rd32(KV_CUR_ITEM);
  const far_ptr items = ds_rd32(KV_DLG_ITEM_PTR);
  const int16_t n = dlg_n_in_arrays();
  for (int16_t i = 0; i < n; ++i) {
    dlg_make_current(items, i);
    item_iter();
    if (dlg_item_of(items, i) == target) return;
  }
  // Not an item of the current dialog: its rectangle by the origin as it
  // stands.
  ds_wr32(KV_CUR_ITEM, target);
  item_iter();
}

void focus_next() {
  const far_ptr item = ds_rd32(KV_CUR_ITEM);
  const int16_t x = (dlg_field8(item, ITEM_FLAGS) & ITEM_F_POINTER_X) != 0
                        ? static_cast<int16_t>(static_cast<int16_t>(dlg_field16(item, ITEM_PARAM)) + 3)
                        : static_cast<int16_t>(dlg_i16(KV_CUR_RECT_X) + (dlg_i16(KV_CUR_RECT_W) >> 1));
  const auto y = static_cast<int16_t>(dlg_i16(KV_CUR_RECT_Y) + (dlg_i16(KV_CUR_RECT_H) >> 1));
  pointer_store(x, y);
}

void focus_draw(int16_t x, int16_t y, int16_t step) { focus_draw_body(x, y, step); }

void focus_draw_body(int16_t x, int16_t y, int16_t step) {
  dlg_set_i16(KV_FOCUS_PT_X, x);
  dlg_set_i16(KV_FOCUS_PT_Y, y);
  const int16_t n = dlg_i16(KV_FOCUS_N);
  // Without focusable items the focus stays nowhere (the step would divide
  // by zero).
  if (n < 1) return;
  const int pos = ((dlg_i16(KV_FOCUS_POS) + n + step) % n + n) % n;
  dlg_set_i16(KV_FOCUS_POS, static_cast<int16_t>(pos));
  const int16_t i = df_focus_item(static_cast<int16_t>(pos));
  if (i < 0) return;
  df_walk_to(i);
  focus_next();
}

int16_t focus_move() { return focus_move_body(); }

int16_t focus_move_body() {
  const int16_t n = dlg_i16(KV_FOCUS_N);
  if (n < 1) return 0;
  if (dlg_i16(KV_FOCUS_POS) == -1) return 1;
  const int16_t px = dlg_i16(KV_FOCUS_PT_X), py = dlg_i16(KV_FOCUS_PT_Y);
  int16_t best = -1;
  int best_d = 0;
  for (int16_t k = 0; k < n && k < DLG_MAX_ITEMS; ++k) {
    const int16_t i = df_focus_item(k);
    if (i < 0) continue;
    df_walk_to(i);
    if (point_in_item(px, py) != 0) {
      dlg_set_i16(KV_FOCUS_POS, k);
      focus_next();
      return 1;
    }
    const int cx = dlg_i16(KV_CUR_RECT_X) + (dlg_i16(KV_CUR_RECT_W) >> 1);
    const int cy = dlg_i16(KV_CUR_RECT_Y) + (dlg_i16(KV_CUR_RECT_H) >> 1);
    const int d = df_abs(cx - px) + df_abs(cy - py);
    if (best < 0 || d < best_d) {
      best = k;
      best_d = d;
    }
  }
  if (best >= 0) {
    dlg_set_i16(KV_FOCUS_POS, best);
    df_walk_to(df_focus_item(best));
    focus_next();
  }
  return 0;
}

int16_t dlg_click(int16_t x, int16_t y, int16_t direction) {
  dlg_set_i16(KV_FOCUS_PT_X, x);
  dlg_set_i16(KV_FOCUS_PT_Y, y);
  if (focus_move() == 0) return 0;
  if (direction < DLG_LEFT || direction > DLG_DOWN) return 0;
  const uint8_t link = dlg_field8(ds_rd32(KV_CUR_ITEM), static_cast<uint16_t>(ITEM_LINKS + direction));
  // A link at or past the item count is no link.
  if (link != 0 && link < dlg_n_in_arrays()) {
    df_walk_to(link);
    focus_next();
  } else if (direction == DLG_UP) {
    focus_draw(x, y, -1);
  } else if (direction == DLG_DOWN) {
    focus_draw(x, y, 1);
  }
  return 0;
}

void panel_click(uint16_t pointer) {
  const int16_t click = dlg_i16(static_cast<uint16_t>(pointer + PTR_CLICK));
  if (click < CLICK_LEFT || click > CLICK_DOWN) return;
  kv_seam().sx_play(DLG_SOUND_CLICK, 0, 0, 0);
  dlg_click(dlg_i16(static_cast<uint16_t>(pointer + PTR_X)), dlg_i16(static_cast<uint16_t>(pointer + PTR_Y)),
            static_cast<int16_t>(click - 1));
}

void dlg_select(int16_t index) {
  df_walk_to(index);
  focus_next();
}
