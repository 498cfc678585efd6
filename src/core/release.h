// Release identification of the game folder and the check report.
#pragma once

#include <cstddef>

// Stops the game with a diagnosis unless the game folder holds the
// supported release.
void prog_check_release();
// Checks each DOS program (and, when kv_flat is given, compares the flattened
// flight program with that file); prints one line per program on standard
// output. On failure msg holds the reason and false is returned.
bool prog_check_all(const char* kv_flat, char* msg, size_t msg_size);
