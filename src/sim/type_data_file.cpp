// Helpers shared by the per-type loaders.
#include "sim/type_data_file.h"

#include "core/mem.h"
#include "dos/kv_memory.h"
#include "dos/volume.h"

namespace {

// Moves file contents between the DOS-side file layer and host vectors so that loaders can check
// them before writing. Files pass in chunks through a buffer on the game's stack, which is given
// back afterwards. Reads past a vector's end yield 0.
constexpr uint16_t READ_CHUNK = 256;

}  // namespace

std::vector<uint8_t> type_file_bytes(uint16_t h) {
  std::vector<uint8_t> out;
  const uint16_t sp = dg_sp;
  const uint16_t buf = stk_alloc(READ_CHUNK);
  for (;;) {
    const uint16_t got = my_fread(buf, 1, READ_CHUNK, h);
    for (uint16_t i = 0; i < got; ++i) out.push_back(ds_rd8(static_cast<uint16_t>(buf + i)));
    // A short chunk marks the end; a 512-byte file takes a third read that returns 0.
    if (got < READ_CHUNK) break;
  }
  dg_sp = sp;
  return out;
}

uint32_t type_arena_room() {
  const uint32_t size = ds_rd16(KV_ARENA_SIZE), bottom = ds_rd16(KV_ARENA_BOTTOM);
  const uint32_t top = ds_rd16(KV_ARENA_TOP);
  // The lower of top and size limits the room: size 1000, top 800 and bottom 300 leave 500.
  const uint32_t end = top < size ? top : size;
  return end > bottom ? end - bottom : 0;
}

std::string type_ds_text(uint16_t off) {
  std::string s;
  for (uint16_t i = 0; i < 0xFF; ++i) {
    const uint8_t c = ds_rd8(static_cast<uint16_t>(off + i));
    if (c == 0) break;
    s += static_cast<char>(c);
  }
  return s;
}

uint16_t type_le16(const std::vector<uint8_t>& b, size_t at) {
  const uint16_t lo = at < b.size() ? b[at] : 0, hi = at + 1 < b.size() ? b[at + 1] : 0;
  return static_cast<uint16_t>(lo | hi << 8);
}

void type_put_bytes(uint16_t dst, const std::vector<uint8_t>& b, size_t from, size_t n) {
  for (size_t i = 0; i < n; ++i)
    ds_wr8(static_cast<uint16_t>(dst + i), from + i < b.size() ? b[from + i] : uint8_t{0});
}
