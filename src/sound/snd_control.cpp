// Playback control of the DOS programs' sound API.
#include "sound/snd_control.h"

// No sound can be loaded yet, so there is nothing to unload. Will stop and
// free the selected sounds.
void snd_unload(int16_t) {}
