// Fuzz target: the sound self-test's readers. The first input byte picks
// the DRO reader (even) or the index-line parser (odd); the rest is the
// file or the line. Decoded writes keep a clock that never runs back.
#include <string>
#include <vector>

#include "common.h"
#include "sound/snd_test.h"

void fuzz_write_seeds(const std::string& dir) {
  // Map {20h, 40h}, short code 2, long code 3; four pairs.
  const std::string dro = std::string("DBRAWOPL\2\0\0\0\4\0\0\0\xE8\3\0\0", 20) +
                          std::string("\0\0\0\2\3\2\x20\x40\0\1\2\4\1\2\3\0", 16);
  fuzz_write_seed(dir, "dro", std::string(1, '\0'), dro);
  fuzz_write_seed(dir, "line", std::string(1, '\1'), "SIM 0 3 boom 7 2 0 x");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1)
    return 0;
  if ((data[0] & 1) == 0) {
    std::vector<dro_write> w;
    uint32_t len = 0;
    if (dro_read(data + 1, size - 1, &w, &len)) {
      for (size_t i = 1; i < w.size(); ++i)
        fuzz_check(w[i].ms >= w[i - 1].ms, "the clock never runs back");
    }
    return 0;
  }
  std::string line(reinterpret_cast<const char*>(data + 1), size - 1);
  dro_index_entry e;
  if (dro_index_line(line.c_str(), &e)) {
    fuzz_check(std::char_traits<char>::length(e.label) <= 7, "label fits");
    fuzz_check(std::char_traits<char>::length(e.name) <= 15, "name fits");
  }
  return 0;
}
