// Fuzz target: the chunks self-test's walk over arbitrary chunk files. The
// walk either refuses the file with no leaves, or gives at most 4096
// leaves, each with one of the packed paths. The CRC-32 of the input is the
// same taken in one piece or in two.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common.h"
#include "dos/dev_test.h"
#include "kit/kit_chunk.h"

void fuzz_write_seeds(const std::string& dir) {
  using namespace kit;
  const Bytes packed = packed_body(0, 6, bytes_of("abcdef"));
  fuzz_write_seed(dir, "bmp", "",
                  fuzz_view(chunk_file({chunk_box("BMP:", {chunk_leaf("INF:", bytes_of("1234")),
                                                           chunk_leaf("BIN:", packed), chunk_leaf("BIN:", packed),
                                                           chunk_leaf("VGA:", packed)})})));
  fuzz_write_seed(dir, "ttm", "", fuzz_view(chunk_file({chunk_leaf("TT3:", packed), chunk_leaf("TT3:", packed)})));
  fuzz_write_seed(dir, "deep", "",
                  fuzz_view(chunk_file({chunk_box("OVL:", {chunk_box("SSM:", {chunk_leaf("SNG:", packed)}),
                                                           chunk_leaf("VGA:", packed)})})));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  std::vector<dev_leaf> leaves;
  const bool ok = dev_chunk_leaves(bytes, &leaves);
  if (!ok) fuzz_check(leaves.empty(), "a refused file has no leaves");
  fuzz_check(leaves.size() <= DEV_LEAVES_MAX, "at most 4096 leaves");
  for (const dev_leaf& l : leaves) {
    bool known = false;
    for (const char* p : dev_packed_paths) known = known || l.path == p;
    fuzz_check(known, "a leaf has a packed path");
  }
  dev_is_chunk_file(bytes);
  const size_t half = size / 2;
  fuzz_check(dev_crc32(dev_crc32(0, data, half), data + half, size - half) == dev_crc32(0, data, size),
             "the CRC in two pieces");
  return 0;
}
