// The flight program's sound-effects manager.
#pragma once

// Stops the effects and closes the sound driver.
void sx_shutdown();
