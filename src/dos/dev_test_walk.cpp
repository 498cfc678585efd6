// The walk over a chunk file's records that collects its packed leaves,
// and the CRC-32 of the chunks test. No I/O: the fuzz target links it alone.
#include <array>
#include <cstring>

#include "dos/chunk.h"
#include "dos/dev_test.h"

const char* const dev_packed_paths[DEV_PACKED_PATHS] = {
    "BMP:BIN:", "BMP:VGA:", "SCR:BIN:", "SCR:VGA:", "TT3:",     "SSM:SNG:", "OVL:VGA:", "OVL:EGA:",
    "OVL:MCG:", "OVL:CGA:", "OVL:TAN:", "OVL:HEG:", "OVL:EVG:", "OVL:EVA:", "SSM:M32:", "SSM:NLD:",
    "SSM:ADL:", "SSM:TAN:", "SSM:PS1:", "SSM:STD:", "SSM:001:", "SSM:003:", "SSM:101:"};

namespace {

constexpr size_t LEAF_UNPACKED_AT = 1;  // the packed header's unpacked size
constexpr uint32_t LEAF_MIN_BODY = 4;   // a packed leaf has more

const std::array<uint32_t, 256>& crc_table() {
  static const std::array<uint32_t, 256> t = [] {
    std::array<uint32_t, 256> r{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      r[i] = c;
    }
    return r;
  }();
  return t;
}

bool tag_ok(const uint8_t* t) {
  for (int i = 0; i < 3; ++i)
    if (t[i] < 0x20 || t[i] > 0x7E) return false;
  return t[3] == ':';
}

bool packed_path(const std::string& p) {
  for (const char* k : dev_packed_paths)
    if (p == k) return true;
  return false;
}

uint32_t dtw_rd32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

// The records between from and end, the path of their parent given.
bool dtw_walk(const std::vector<uint8_t>& b, size_t from, size_t end, const std::string& parent, std::vector<dev_leaf>* out) {
  size_t at = from;
  while (at < end) {
    if (end - at < CHUNK_HDR_BYTES) return false;
    if (!tag_ok(b.data() + at)) return false;
    const uint32_t field = dtw_rd32(b, at + 4);
    const uint32_t size = field & CHUNK_SIZE_MASK;
    const size_t body = at + CHUNK_HDR_BYTES;
    if (size > end - body) return false;
    // Paths longer than a leaf record holds cannot be a packed path.
    const std::string path = parent + std::string(reinterpret_cast<const char*>(b.data() + at), 4);
    if (field & CHUNK_CONTAINER) {
      if (path.size() <= DEV_LEAF_PATH_MAX && !dtw_walk(b, body, body + size, path, out)) return false;
    } else if (size > LEAF_MIN_BODY && packed_path(path) && out->size() < DEV_LEAVES_MAX) {
      out->push_back({path, dtw_rd32(b, body + LEAF_UNPACKED_AT)});
    }
    at = body + size;
  }
  return true;
}

}  // namespace

uint32_t dev_crc32(uint32_t crc, const uint8_t* data, size_t n) {
  const auto& tab = crc_table();
  uint32_t c = ~crc;
  for (size_t i = 0; i < n; ++i) c = tab[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return ~c;
}

bool dev_is_chunk_file(const std::vector<uint8_t>& bytes) {
  return bytes.size() >= CHUNK_HDR_BYTES && tag_ok(bytes.data());
}

bool dev_chunk_leaves(const std::vector<uint8_t>& bytes, std::vector<dev_leaf>* out) {
  out->clear();
  if (!dtw_walk(bytes, 0, bytes.size(), "", out)) {
    out->clear();
    return false;
  }
  return true;
}
