// Temporary stand-ins for two input routines that the view, pointer and
// quit input call, until the input devices' own file takes their place
// (this file is then deleted). They behave as the input's routines do.
#include "core/layout.h"
#include "core/mem.h"
#include "core/wrap.h"
#include "flight/input_devices.h"

int16_t mouse_active() { return ds_rd8(layout_var(G_mouse_present)) != 0 ? 1 : 0; }

int16_t axis_shape(int16_t v, int16_t k) {
  if (v >= -8 && v <= 8) return 0;
  const int16_t base = add16(v, sar16(v, 4));
  return sar16(v > 0 ? sub16(base, 8) : add16(base, 8), static_cast<unsigned>(k));
}
