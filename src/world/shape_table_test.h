// Seams of the shape-table loader that the game never calls.
#pragma once

// The k-th mapping of a new table's pool entry from now on (1 = the next)
// gives 0, as a mapping the EMS driver refuses; 0 makes none fail.
void ts_test_fail_map(int k);
