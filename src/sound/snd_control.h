// Playback control of the DOS programs' sound API.
#pragma once

#include <cstdint>

// Stops and frees the sounds a selector names (0: every loaded sound).
void snd_unload(int16_t id);
