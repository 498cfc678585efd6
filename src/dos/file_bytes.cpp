/*
 * Gathers a file's bytes in a host vector, reading pieces of up to 256 bytes through one stack
 * buffer.
 */
#include "dos/file_bytes.h"

#include <algorithm>

#include "core/mem.h"
#include "dos/volume.h"

namespace {

constexpr uint16_t READ_PIECE = 256;

}  // namespace

std::vector<uint8_t> file_read_bytes(uint16_t h, uint32_t limit) {
  std::vector<uint8_t> bytes;
  const uint16_t saved = dg_sp;
  const uint16_t buf = stk_alloc(READ_PIECE);
  while (bytes.size() < limit) {
    const auto want = static_cast<uint16_t>(std::min<uint64_t>(READ_PIECE, limit - bytes.size()));
    const uint16_t got = my_fread(buf, 1, want, h);
    for (uint16_t i = 0; i < got; ++i) bytes.push_back(ds_rd8(static_cast<uint16_t>(buf + i)));
    // A piece shorter than asked for ends the loop, and the bytes so far are returned.
    if (got < want) break;
  }
  dg_sp = saved;
  return bytes;
}
