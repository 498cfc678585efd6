// Reference captures (DOSBox raw OPL, version 2.0) and the self-test's
// index lines.
#include <cstdio>
#include <cstring>

#include "sound/snd_test.h"

// Turns a raw OPL capture into timed register writes and parses the self-test's index lines. The
// header and declared size are checked before any pair is read. Delay codes only advance the
// clock: short value 0 adds 1, long value 1 adds 512. Other codes index the register map, and one
// beyond it fails the read.
bool dro_read(const uint8_t* d, size_t n, std::vector<dro_write>* out, uint32_t* length_ms) {
  auto u16 = [&](size_t o) { return static_cast<uint32_t>(d[o] | d[o + 1] << 8); };
  auto u32 = [&](size_t o) { return u16(o) | u16(o + 2) << 16; };
  if (n <= 25 || std::memcmp(d, "DBRAWOPL", 8) != 0 || u16(8) != 2)
    return false;
  const uint32_t pairs = u32(12);
  const uint8_t short_code = d[23], long_code = d[24], map_len = d[25];
  if (n < 26 + uint64_t{map_len} + 2 * uint64_t{pairs})
    return false;
  const uint8_t* map = d + 26;
  const uint8_t* p = map + map_len;
  out->clear();
  uint64_t clock = 0;
  for (uint32_t i = 0; i < pairs; ++i) {
    const uint8_t code = p[2 * i], value = p[2 * i + 1];
    if (code == short_code)
      clock += value + 1u;
    else if (code == long_code)
      clock += (value + 1u) * 256u;
    else if (code < map_len)
      out->push_back({static_cast<uint32_t>(clock), map[code], value});
    else
      return false;
  }
  *length_ms = u32(16);
  return true;
}

// Six conversions are enough because the trailing word is optional and the skipped %*d is not
// counted.
bool dro_index_line(const char* line, dro_index_entry* e) {
  int unused = 0;
  char word[8];
  *e = {};
  return std::sscanf(line, "%7s %d %d %15s %d %x %*d %7s", e->label, &unused, &e->number, e->name, &e->priority,
                     &e->flags, word) >= 6;
}
