// Seam of the missions self-test for the tests: the mission types of the
// matrix, and a moment just before the game folder's SCRIPT.DAT is put
// back.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// The matrix's types (0, 1, 2, 3, 4, 6, 7, 8, 9 unless set); an empty
// list restores them.
void missions_test_set_types(const std::vector<int16_t>& types);
// Runs f on every road out of the self-test just before the player's
// script is put back (a test plants a disk fault there); empty for none.
void missions_test_before_put_back(std::function<void()> f);
