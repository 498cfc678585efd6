// Kit for the mission shell's screen table file: an independent writer of
// the stored form (u32 block size, u16 count, count x {u16 picture-name
// offset, u16 string-name offset}, the block of NUL-terminated names) from
// the screens' names, and the raw form for files that break it. Plain code:
// the fuzz target uses it too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit_bytes.h"

namespace kit {

struct ScreenNames {
  std::string picture;  // also names the palette
  std::string strings;  // string resource; empty for none
};

// The file for the screens in order; every name is stored once, in order
// of first use.
Bytes screen_table_file(const std::vector<ScreenNames>& screens);
// The raw form: the header's size and count as given, the offsets (two per
// screen) and the block.
Bytes screen_table_raw(uint32_t size, uint16_t count, const std::vector<uint16_t>& offsets, const Bytes& block);

}  // namespace kit
