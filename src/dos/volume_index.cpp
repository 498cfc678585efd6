// The index reader of the data volumes: the header's check, the name hash
// and the scan of an index held in `mem`. No file access: the file layer
// (volume.cpp) reads the bytes.
#include <bit>
#include <cstring>

#include "core/host/host.h"
#include "dos/volume.h"

vol_header_kind vol_header_check(const uint8_t* bytes, size_t n, uint16_t mask, vol_header* out) {
  // A file that ends before the count field leaves it 0, so it ends as skip even when its magic
  // and flags pass.
  uint8_t h[VOL_HDR_READ] = {};
  std::memcpy(h, bytes, n < sizeof h ? n : sizeof h);
  // As C strings: the magic's characters and its terminator.
  if (std::memcmp(h, VOL_MAGIC, sizeof VOL_MAGIC) != 0) return vol_header_kind::bad_magic;
  const auto word = [&h](size_t at) { return static_cast<uint16_t>(h[at] | h[at + 1] << 8); };
  out->flags = word(VOL_HDR_FLAGS);
  const auto admitted = static_cast<uint16_t>(out->flags & mask);
  // Both groups must match: with mask 0x2001, flags 0x2002 leave 0x2000, which has a program bit
  // but no set bit, so the volume is skipped.
  if (!(admitted & VOL_FLAGS_PROGRAMS) || !(admitted & VOL_FLAGS_SETS)) return vol_header_kind::skip;
  for (size_t k = 0; k < 4; ++k) out->keys[k] = word(VOL_HDR_KEYS + 2 * k);
  out->count = word(VOL_HDR_COUNT);
  return out->count == 0 ? vol_header_kind::skip : vol_header_kind::ok;
}

void vol_basename(const char* name, uint8_t field[VOL_ENTRY_NAME_LEN]) {
  const char* base = std::strrchr(name, '\\');
  base = base ? base + 1 : name;
  std::memset(field, 0, VOL_ENTRY_NAME_LEN);
  // A base name of 13 or more characters fills the field with no NUL, so readers must bound their
  // scan by the field length.
  for (size_t i = 0; i < VOL_ENTRY_NAME_LEN && base[i]; ++i) {
    const auto c = static_cast<uint8_t>(base[i]);
    field[i] = c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 0x20) : c;
  }
}

uint16_t vol_name_hash(const uint8_t field[VOL_ENTRY_NAME_LEN], const uint16_t keys[4]) {
  unsigned len = 0;
  while (len < VOL_ENTRY_NAME_LEN && field[len]) ++len;
  if (len == 0) host_fatal("%s", VOL_MSG_EMPTY_NAME);
  uint32_t v = 0;
  // Short names repeat to fill 13 rounds: a 5-character name is read at 0-4, 0-4, 0-2.
  for (unsigned l = 0; l < VOL_ENTRY_NAME_LEN; ++l) {
    v = std::rotl(v, keys[l & 3] & 31);
    // Sign extension makes a byte from 0x80 up also flip the upper 24 bits.
    v ^= static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(field[l % len])));
  }
  // The remainder can exceed 16 bits: 65598 is cut to 62.
  return static_cast<uint16_t>(v % VOL_HASH_MOD);
}

int32_t vol_index_find(far_ptr index, uint16_t count, uint16_t hash, uint32_t* data_hdr) {
  const uint32_t base = far_lin(index);
  uint64_t units = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t at = base + i * VOL_INDEX_ENTRY;
    // Distances add up, so entries that don't match count too: distances 10 and 5 put entry 1 at
    // 15 units, byte 60.
    units += lin_rd16(at + 2);
    if (lin_rd16(at) == hash) {
      const uint64_t off = units * 4;
      *data_hdr = off > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(off);
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

