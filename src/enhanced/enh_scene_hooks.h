// The scene's hooks into the enhanced view's capture: the opening and
// closing of a 3D scene's snapshot and the notice before each drawn
// object.
#pragma once

#include <cstdint>

void enh_scene_begin();
// The snapshot's result, returned by render_scene_body: 1 when a
// snapshot was completed, else 0.
int16_t enh_scene_end();
// Before each drawn object: its capture key and whether it is an aircraft.
void enh_object(uint32_t key, int16_t aircraft);
