// The renderer's hooks into the enhanced view, inert until the enhanced
// renderer takes them.
#include "enhanced/enh_render_hooks.h"

namespace {
bool g_lod_finest = false;
}  // namespace

uint8_t enh_pass = 0;

int16_t enh_poly(int16_t) { return 0; }
int16_t enh_poly_fill() { return 0; }
int16_t enh_poly_done() { return 0; }
int16_t enh_ts_object(int16_t) { return 0; }
bool enh_lod_finest() { return g_lod_finest; }

void enh_render_hooks_set_lod_finest(bool on) { g_lod_finest = on; }
void enh_render_hooks_reset() {
  enh_pass = 0;
  g_lod_finest = false;
}
