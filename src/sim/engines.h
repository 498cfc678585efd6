// Every plane's fuel, and the player's engines: oil and temperature per
// engine, leaks, engine failure, fuel and damage gauges, cockpit advice and
// the pilot's injury. Planes are near offsets of plane_object records.
// Main thread only.
#pragma once

#include <cstdint>

// The sound the engine model starts (sx_play); tests record it.
struct EngineSound {
  int16_t (*play)(int16_t type, uint16_t position, uint16_t velocity, int16_t own);
};
extern EngineSound engine_sound;
void engine_sound_reset();

// Fuel use of every live plane of the plane list (the player's only with
// the fuel switch): the drop tank first, then the internal tank.
void fuel_use();
// The player's engines, leaks, gauges, warnings and injury for one step.
void player_engine_update();
