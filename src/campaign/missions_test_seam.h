// Seam of the missions self-test for the tests: the mission types of the
// matrix.
#pragma once

#include <cstdint>
#include <vector>

// The matrix's types (0, 1, 2, 3, 4, 6, 7, 8, 9 unless set); an empty
// list restores them.
void missions_test_set_types(const std::vector<int16_t>& types);
