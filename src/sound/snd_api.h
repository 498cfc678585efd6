// The DOS programs' sound API: start-up and shutdown.
#pragma once

// Unloads everything and restores the timer; nothing when sound never
// started.
void snd_shutdown();
