// The view record's constructor.
#include "world/render_view.h"

#include "core/mem.h"
#include "dos/lib_calls.h"
#include "world/shape_internal.h"

// Allocates a view record in the near heap and writes a default to every field, so no heap
// leftovers remain; the caller releases it with view_free.
uint16_t view_new(uint16_t eye) {
  const uint16_t v = ts_near_alloc(RENDER_VIEW_SIZE);
  if (v == 0) return 0;
  const auto put = [v](uint16_t field, int16_t value) {
    ds_wr16(static_cast<uint16_t>(v + field), static_cast<uint16_t>(value));
  };
  put(VIEW_ZOOM_SHIFT, VIEW_DEFAULT_ZOOM);
  put(VIEW_EYE, static_cast<int16_t>(eye));
  // k counts bytes, so 0, 2 and 4 reach the three angle words.
  for (uint16_t k = 0; k < 6; k += 2) put(static_cast<uint16_t>(VIEW_DIR + k), 0);
  put(VIEW_WIN_X, 0);
  put(VIEW_WIN_Y, 0);
  put(VIEW_WIN_W, VIEW_DEFAULT_W);
  put(VIEW_WIN_H, VIEW_DEFAULT_H);
  put(VIEW_SHADES, 0);
  put(VIEW_XLAT, 0);
  return v;
}

void view_free(uint16_t view) { lib_free(view); }
