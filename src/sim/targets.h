// Target selection and threat scoring of computer pilots, and the small
// queries on planes and flights it uses.
#pragma once

#include <cstdint>

// Nonzero when the plane is down (+26 bit 0 or 6).
int16_t plane_is_down(uint16_t plane);
// Target choice of a computer pilot (a think handler): 1 when the plane's
// state was handed on, else 0.
int16_t ai_think_target(uint16_t plane);

// Alerts the plane's flight to an enemy: its elements rebuilt once with
// pair reassignment, then target choice (spotting and the attack notice).
void alert_flight(uint16_t plane);
