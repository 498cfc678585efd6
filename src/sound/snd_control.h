// Playback control of the DOS programs' sound API and the sound classes.
#pragma once

#include <cstdint>

// Class selectors: an id above 0 names one sound; -1 all music, -2 all
// effects, 0 all sounds.
int16_t snd_play(int16_t id);
int16_t snd_stop(int16_t selector);
// Stops and frees the sounds a selector names (0: every loaded sound).
int16_t snd_unload(int16_t selector);
int16_t snd_disable(int16_t selector);
int16_t snd_enable(int16_t selector);
int16_t snd_pause(int16_t selector);
int16_t snd_resume(int16_t selector);
int16_t snd_volume(int16_t selector, int16_t step);
int16_t snd_fade(int16_t selector, int16_t target, int16_t steps);
int16_t snd_priority(int16_t selector, int16_t value);
int16_t snd_hold(int16_t selector, int16_t value);
int16_t snd_pitch_bend(int16_t selector, int16_t value, int16_t mode);
int16_t snd_controller(int16_t selector, int16_t a, int16_t b, int16_t c);
int16_t snd_master_volume(int16_t value);
int16_t snd_reverb(int16_t value);

// Test seam: a hook that snd_play, snd_stop, snd_disable and snd_enable
// report their call to first (routine name, argument); when it returns
// true the call returns 1 without touching the sound state. Null: none.
using snd_call_hook_fn = bool (*)(const char* routine, int16_t arg);
void snd_test_set_call_hook(snd_call_hook_fn fn);
