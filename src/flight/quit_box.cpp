// The quit box: the alert's text box drawn straight onto the front page
// (by the quit prompt and the calibration prompts), outside any dialog,
// with the pixels under it kept in its far handle when memory allows, so
// that closing it puts the screen back. It keeps the alert's text state as
// it found it, so a quit box can appear over an alert.
#include "core/mem.h"
#include "dos/far_heap.h"
#include "flight/alerts.h"
#include "flight/dialog_item.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_prim.h"
#include "gfx/gfx_text.h"
#include "gfx/pages.h"

namespace {

inline int16_t qbox_i16(int v) { return static_cast<int16_t>(v); }
inline far_ptr qbox_field(far_ptr h, uint16_t off) { return far_add(h, off); }

// The driver's clip rectangle, saved and set to the whole screen while the
// box draws or closes, and put back.
class QboxClip {
 public:
  QboxClip()
      : x1_(drv_rd16(DRV_CLIP_X1)), x2_(drv_rd16(DRV_CLIP_X2)), y1_(drv_rd16(DRV_CLIP_Y1)), y2_(drv_rd16(DRV_CLIP_Y2)) {
    drv_wr16(DRV_CLIP_X1, 0);
    drv_wr16(DRV_CLIP_X2, ALERT_SCREEN_W - 1);
    drv_wr16(DRV_CLIP_Y1, 0);
    drv_wr16(DRV_CLIP_Y2, ALERT_SCREEN_H - 1);
  }
  ~QboxClip() {
    drv_wr16(DRV_CLIP_X1, x1_);
    drv_wr16(DRV_CLIP_X2, x2_);
    drv_wr16(DRV_CLIP_Y1, y1_);
    drv_wr16(DRV_CLIP_Y2, y2_);
  }
  QboxClip(const QboxClip&) = delete;
  QboxClip& operator=(const QboxClip&) = delete;

 private:
  uint16_t x1_, x2_, y1_, y2_;
};

}  // namespace

far_ptr quit_box(uint16_t texts) {
  const auto font = static_cast<int16_t>(ds_rd16(KV_ALERT_FONT));
  gfx_font_select(font);
  const int16_t fw = gfx_font_width(font), fh = gfx_font_height(font);
  int16_t n = 0, m = 0;
  for (; n < ALERT_MAX_LINES; ++n) {
    const far_ptr line = ds_rd32(static_cast<uint16_t>(texts + 4 * n));
    if (line == 0) break;
    const int16_t t = gfx_text_width_far(line);
    if (t > m) m = t;
  }
  const int16_t w = m + 11 < fw * 7 ? qbox_i16(fw * 7) : qbox_i16(m + 12);
  const int16_t h = qbox_i16(fh * n + 16);
  const int16_t x = qbox_i16((ALERT_SCREEN_W - w) >> 1), y = qbox_i16((ALERT_SCREEN_H - h) >> 1);
  ds_wr16(KV_CUR_RECT_X, static_cast<uint16_t>(x));
  ds_wr16(KV_CUR_RECT_Y, static_cast<uint16_t>(y));
  ds_wr16(KV_CUR_RECT_W, static_cast<uint16_t>(w));
  ds_wr16(KV_CUR_RECT_H, static_cast<uint16_t>(h));
  // The block: header and pixels, else the header alone, else nothing.
  far_ptr handle = dos_alloc(uint32_t{QBOX_HEADER} + gfx_rect_size(w, h), 0, DOS_ALLOC_ZERO);
  const bool pixels = handle != 0;
  if (!pixels) handle = dos_alloc(QBOX_HEADER, 0, DOS_ALLOC_ZERO);
  if (handle == 0) return 0;
  if (pixels) far_wr16(qbox_field(handle, QBOX_SAVED), 1);
  QboxClip clip;
  // Only a box that saves the pixels makes the front page the read page;
  // without, the engraving of its lines reads whichever page is current,
  // as the program does.
  if (pixels) {
    read_front();
    gfx_get_rect(qbox_field(handle, QBOX_HEADER), x, y, w, h);
  }
  far_wr16(qbox_field(handle, QBOX_X), static_cast<uint16_t>(x));
  far_wr16(qbox_field(handle, QBOX_Y), static_cast<uint16_t>(y));
  far_wr16(qbox_field(handle, QBOX_W), static_cast<uint16_t>(w));
  far_wr16(qbox_field(handle, QBOX_H), static_cast<uint16_t>(h));
  const uint16_t saved_texts = ds_rd16(KV_ALERT_TEXTS), saved_lines = ds_rd16(KV_ALERT_LINES);
  ds_wr16(KV_ALERT_TEXTS, texts);
  ds_wr16(KV_ALERT_LINES, static_cast<uint16_t>(n));
  write_front();
  quit_box_draw();
  ds_wr16(KV_ALERT_TEXTS, saved_texts);
  ds_wr16(KV_ALERT_LINES, saved_lines);
  return handle;
}

void quit_box_close(far_ptr handle) {
  if (handle == 0) return;
  QboxClip clip;
  write_front();
  const auto x = static_cast<int16_t>(far_rd16(qbox_field(handle, QBOX_X)));
  const auto y = static_cast<int16_t>(far_rd16(qbox_field(handle, QBOX_Y)));
  const auto w = static_cast<int16_t>(far_rd16(qbox_field(handle, QBOX_W)));
  const auto h = static_cast<int16_t>(far_rd16(qbox_field(handle, QBOX_H)));
  if (far_rd16(qbox_field(handle, QBOX_SAVED)) == 1) {
    gfx_put_rect(qbox_field(handle, QBOX_HEADER), x, y, w, h);
  } else {
    drv_wr8(DRV_FILL_ON, 1);
    drv_wr8(DRV_FILL_COL, QBOX_FILL_COLOUR);
    drv_wr8(DRV_DRAW_COL, QBOX_FILL_COLOUR);
    gfx_rect(x, y, w, h);
  }
  dos_free(handle);
}
