// The scene's capture hooks, inert until the enhanced view's capture and
// second pass are built: no snapshot is taken and nothing is recorded.
#include "enhanced/enh_scene_hooks.h"

void enh_scene_begin() {}
int16_t enh_scene_end() { return 0; }
void enh_object(uint32_t, int16_t) {}
