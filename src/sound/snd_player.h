// The music and effects player ticked on the audio thread.
#pragma once

// Detaches the sound service from the host (every program end).
void snd_host_detach();
