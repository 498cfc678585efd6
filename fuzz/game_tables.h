// The game-data tables read through list callbacks, fuzzed by one target:
// each kind reads its bytes as one module file of its table and walks every
// accessor over it. fuzz_game_tables.cpp picks the kind by the first byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/mem.h"

// The driver's file layer: these bytes become the one file that the next
// open of a name not in the folder finds (the kind's module file).
void fuzz_game_tables_file(const uint8_t* data, size_t n);
// A further file of the folder under its DOS name ("KEND0.DAT").
void fuzz_game_tables_named_file(const std::string& name, const std::string& bytes);
// Whether n bytes at p lie inside one block of the heaps that is out.
bool fuzz_game_tables_in_block(far_ptr p, uint32_t n);

void fuzz_game_tables_ordnance(const uint8_t* data, size_t n);
void fuzz_game_tables_aces(const uint8_t* data, size_t n);
void fuzz_game_tables_squadrons(const uint8_t* data, size_t n);
void fuzz_game_tables_ships(const uint8_t* data, size_t n);  // ship areas, convoys and formations
// Each kind's seed inputs (valid module files), without the selector byte.
void fuzz_game_tables_ordnance_seeds(const std::string& dir);
void fuzz_game_tables_aces_seeds(const std::string& dir);
void fuzz_game_tables_squadrons_seeds(const std::string& dir);
void fuzz_game_tables_ships_seeds(const std::string& dir);
