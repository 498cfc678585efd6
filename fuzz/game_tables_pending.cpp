// The kinds of the game-tables target that other branches build
// (squadrons): empty until they land. Deleted when they are merged.
#include <cstddef>
#include <cstdint>
#include <string>

#include "game_tables.h"

void fuzz_game_tables_squadrons(const uint8_t*, size_t) {}
void fuzz_game_tables_squadrons_seeds(const std::string&) {}
