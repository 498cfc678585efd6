// The sound self-test against reference captures (VRNH_TEST=dro): every
// sound of an index is played through the player and the driver with the
// register writes captured, and compared write for write with a DRO 2.0
// capture of the same sound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Runs the DRO self-test; returns its exit status.
int snd_test_dro();

// One register write of a reference capture.
struct dro_write {
  uint32_t ms;
  uint8_t reg, value;
};
// Decodes a DRO 2.0 file; false when it is bad.
bool dro_read(const uint8_t* data, size_t n, std::vector<dro_write>* out, uint32_t* length_ms);

// One index line.
struct dro_index_entry {
  char label[8];
  int number;
  char name[16];
  int priority;
  unsigned flags;
};
// Parses a line; false when fewer than six fields convert.
bool dro_index_line(const char* line, dro_index_entry* out);

// Milliseconds per service tick: four timer periods of 5041 / 1193182 s.
inline constexpr double DRO_TICK_MS = 4.0 * 5041.0 * 1000.0 / 1193182.0;  // 16.899... ms
