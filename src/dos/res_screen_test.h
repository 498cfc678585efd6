// Test seam of the tile map loader (nothing in the game program calls it).
#pragma once

#include <cstdint>

// The number of map rows that mtx_rows holds, which the port does not know
// for the DOS programs yet; 0 (the start) stops bmp_mtx_load with
// MTX_MSG_ROOM when it comes to the map.
void mtx_test_set_row_room(uint16_t rows);
