// Ready-made missions: mission files in the script's form, loaded whole,
// parsed into the loaded-mission and generated-mission models, and copied
// unchanged as the mission script.
#pragma once

#include <cstdint>

// Loads the file (a near name); with parse, fills the models from it.
void lm_mission_load(uint16_t name, int16_t parse);
// Writes the loaded bytes unchanged as the mission script.
void mission_write_script();
// Frees the loaded bytes.
void lm_mission_free_1f06();
