// Reading a data file's bytes into host memory through the file layer, so
// that a loader can check a whole record structure before it allocates or
// writes anything in the emulated machine.
#pragma once

#include <cstdint>
#include <vector>

// Up to `limit` bytes from the file layer handle's position (fewer at the
// end of the file), read in pieces through a temporary of the data
// segment's stack.
std::vector<uint8_t> file_read_bytes(uint16_t h, uint32_t limit = UINT32_MAX);
