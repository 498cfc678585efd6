// Mission set-up and build: the steps every mission-type generator takes
// on the generated-mission model (mission_model.h), the dispatcher that
// runs one generator and seats the player, and the career's next mission.
#pragma once

#include <cstdint>

// Clears the model and the generator's state for a new mission.
void mission_reset();
// Fixes seed, scenario, date, weather, area and time of day; the service
// is the player's. Returns the area.
uint8_t mission_setup(int8_t service);
// The enemy's service for a mission flown by the service.
int8_t enemy_service(int8_t service);
// Fills the side's next flight slot; role 0 fighters, 1 attack, 2 either.
void add_flight(int8_t service, int16_t side, int16_t role);
void add_escort_flights(int8_t service, int16_t side, int16_t role);
// Generates a mission of the type 0-9 (variant: the player's service, or
// for type 0 the ace; mode: the header mode 0-2) and seats the player.
void mission_build(int16_t type, int16_t variant, int16_t mode);
// The mission type the current pilot's squadron flies next, or the number
// of the ready-made mission copied as the script.
int16_t career_pick_mission();
// Frees every flight's and ship group's waypoints.
void lm_mission_free_3164();
