// What the 3D world calls of the flight recorder, which sits in the flight
// program's shell above this folder (src/flight/vcr_panel.cpp).
#pragma once

// Polls the recorder's control panel between drawn objects.
void vcr_poll_panel();
