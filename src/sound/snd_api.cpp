// The DOS programs' sound API: start-up and shutdown.
#include "sound/snd_api.h"

// Sound cannot be started yet, so there is nothing to shut down. Will
// unload every sound, detach the player and restore the timer.
void snd_shutdown() {}
