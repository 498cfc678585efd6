// Test seam of render_scene_body: the sun-glare test it asks of every
// plane while the glare realism option is on, as a pointer that defaults
// to kv_sun_glare_583c. Tests put a fake in it; the game never changes it.
#pragma once

#include <cstdint>

struct render_scene_fns {
  int16_t (*sun_glare)(uint16_t pos, uint16_t eye, uint32_t dist, int16_t sun, uint16_t player);
};
extern render_scene_fns render_scene_fn;
void render_scene_fns_reset();
