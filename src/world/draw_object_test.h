// Test seam of draw_object and effect_draw: the two shape drawers they
// call, as pointers that default to ts_draw and shadow_draw. Tests put
// recorders in them; the game never changes them.
#pragma once

#include <cstdint>

struct scene_draw_fns {
  int16_t (*ts_draw)(uint16_t inst);
  void (*shadow_draw)(uint16_t inst, int16_t lod);
};
extern scene_draw_fns scene_draw_fn;
void scene_draw_fns_reset();
