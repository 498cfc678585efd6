// The music and effects player ticked on the audio thread.
#include "sound/snd_player.h"

#include "core/host/host.h"
#include "core/prog.h"

// Will also forget the player's segment.
void snd_host_detach() { host_set_sound_service(nullptr); }

namespace {
// No program's sound service outlives it.
[[maybe_unused]] const bool snd_player_prog_hooks = [] {
  prog_hook_register(PROG_AT_END, PROG_HOOK_SOUND, snd_host_detach);
  return true;
}();
}  // namespace
