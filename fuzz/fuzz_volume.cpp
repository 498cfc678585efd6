// Fuzz target: the volume index reader on arbitrary volume files. The first
// input byte picks the program mask, the rest is the file: its header is
// checked, an index the file holds in full is placed in `mem`, and every
// entry's hash and every stored name found in the file are looked up; the
// answers are checked against a plain re-reading of the same bytes.
//
// With VRNH_FUZZ_SEEDS=DIR in the environment the target writes a few valid
// synthetic volumes into DIR as a starting corpus and ends.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common.h"
#include "core/mem.h"
#include "dos/volume.h"
#include "kit/kit_volume.h"

namespace {

constexpr uint16_t MASKS[] = {VOL_MASK_INTRO, 0x4001, 0x4FFF, VOL_MASK_OTHERS, 0xFFFF, 0x0000};
constexpr uint16_t INDEX_SEG = 0x1000;
constexpr uint32_t MAX_LOOKUPS = 256;

uint16_t word_at(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The first entry of the hash and its header offset, read plainly.
int32_t plain_find(const uint8_t* index, uint16_t count, uint16_t hash, uint64_t* off) {
  uint64_t units = 0;
  for (uint32_t i = 0; i < count; ++i) {
    units += word_at(index + 4 * i + 2);
    if (word_at(index + 4 * i) == hash) {
      *off = units * 4;
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

void lookup(const uint8_t* index, uint16_t count, uint16_t hash) {
  uint32_t hdr = 0;
  const int32_t got = vol_index_find(make_far(INDEX_SEG, 0), count, hash, &hdr);
  uint64_t off = 0;
  const int32_t want = plain_find(index, count, hash, &off);
  fuzz_check(got == want, "the entry found");
  if (got >= 0) fuzz_check(hdr == (off > 0xFFFFFFFFu ? 0xFFFFFFFFu : off), "the entry header's offset");
}

void write_seeds(const std::string& dir) {
  const auto put = [&dir](const char* name, uint8_t mask_pick, const std::string& file) {
    fuzz_write_seed(dir, name, std::string(1, static_cast<char>(mask_pick)), file);
  };
  kit::VolumeSpec s;
  s.flags = 0xF00F;
  s.files = {{"COMMON.PAL", std::string(40, 'p')}, {"X.BMP", "bmp"}, {"DIR.TTM", ""}};
  put("three", 3, kit::volume_build(s));
  s.keys[0] = 0;
  s.keys[1] = 31;
  s.keys[2] = 0xFFFF;
  s.keys[3] = 16;
  s.files.push_back({kit::vol_colliding_name("X.BMP", s.keys), "collides"});
  put("collision", 0, kit::volume_build(s));
  s.count = 9;
  put("short-index", 4, kit::volume_build(s));
}

}  // namespace

void fuzz_write_seeds(const std::string& dir) { write_seeds(dir); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint16_t mask = MASKS[data[0] % (sizeof MASKS / sizeof MASKS[0])];
  const uint8_t* file = data + 1;
  const size_t n = size - 1;

  vol_header hdr{};
  const vol_header_kind kind = vol_header_check(file, n < VOL_HDR_READ ? n : VOL_HDR_READ, mask, &hdr);
  uint8_t head[sizeof VOL_MAGIC] = {};  // what the file lacks reads as 0
  std::memcpy(head, file, n < sizeof head ? n : sizeof head);
  const bool magic = std::memcmp(head, VOL_MAGIC, sizeof VOL_MAGIC) == 0;
  fuzz_check(magic == (kind != vol_header_kind::bad_magic), "the magic text");
  if (kind != vol_header_kind::ok) return 0;
  fuzz_check(hdr.count != 0 && (hdr.flags & mask & VOL_FLAGS_PROGRAMS) && (hdr.flags & mask & VOL_FLAGS_SETS),
        "a volume kept");
  // The layer reads the whole index or refuses the volume.
  const size_t index_bytes = size_t{hdr.count} * VOL_INDEX_ENTRY;
  if (n < VOL_HDR_INDEX + index_bytes) return 0;
  const uint8_t* index = file + VOL_HDR_INDEX;
  std::memcpy(mem_range(seg_lin(INDEX_SEG, 0), static_cast<uint32_t>(index_bytes)), index, index_bytes);

  uint32_t lookups = 0;
  uint64_t units = 0;
  for (uint32_t i = 0; i < hdr.count && lookups < MAX_LOOKUPS; ++i, ++lookups) {
    lookup(index, hdr.count, word_at(index + 4 * i));
    // The stored name at the entry's header, when the file holds it.
    units += word_at(index + 4 * i + 2);
    const uint64_t at = units * 4;
    if (at + VOL_ENTRY_NAME_LEN > n) continue;
    char name[VOL_ENTRY_NAME_LEN + 1] = {};
    std::memcpy(name, file + at, VOL_ENTRY_NAME_LEN);
    uint8_t field[VOL_ENTRY_NAME_LEN];
    vol_basename(name, field);
    if (field[0] == 0) continue;  // an empty base name stops the game before any hash
    lookup(index, hdr.count, vol_name_hash(field, hdr.keys));
  }
  return 0;
}
