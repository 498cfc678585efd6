// The game-data tables read through list callbacks, fuzzed by one target:
// each kind reads its bytes as one module file of its table and walks every
// accessor over it. fuzz_game_tables.cpp picks the kind by the first byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

void fuzz_game_tables_ordnance(const uint8_t* data, size_t n);
void fuzz_game_tables_aces(const uint8_t* data, size_t n);
void fuzz_game_tables_squadrons(const uint8_t* data, size_t n);
void fuzz_game_tables_ships(const uint8_t* data, size_t n);  // ship areas, convoys and formations
// Each kind's seed inputs (valid module files), without the selector byte.
void fuzz_game_tables_ordnance_seeds(const std::string& dir);
void fuzz_game_tables_aces_seeds(const std::string& dir);
void fuzz_game_tables_squadrons_seeds(const std::string& dir);
void fuzz_game_tables_ships_seeds(const std::string& dir);
