// The flight program's whole-file loader: a data file read at one go into
// near memory, the program ended when it is missing or short.
#pragma once

#include <cstdint>

inline constexpr uint16_t KV_READ_MODE = 0x05EB;  // the read mode text of data files
inline constexpr uint16_t FILE_LOAD_LINE_OPEN = 41;
inline constexpr uint16_t FILE_LOAD_LINE_SHORT = 43;

// Opens the file named at near offset name, reads exactly size x count
// bytes (a 16-bit count) to the near offset buf and closes it. A file that
// does not open, or gives fewer bytes, ends the game with the assertion's
// line and the path (the module's name text is not known, so the report is
// the host's).
void file_load(uint16_t buf, uint16_t size, uint16_t count, uint16_t name);
