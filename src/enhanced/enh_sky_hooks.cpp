// The sky fill's hooks: no-ops until the enhanced view captures the scene.
#include "enhanced/enh_sky_hooks.h"

void enh_sky(uint16_t, uint16_t) {}
void enh_sky_callback(uint16_t) {}
void enh_sky_end() {}
