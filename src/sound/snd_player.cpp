// The music and effects player ticked on the audio thread.
#include "sound/snd_player.h"

#include "core/host/host.h"

// Will also forget the player's segment.
void snd_host_detach() { host_set_sound_service(nullptr); }
