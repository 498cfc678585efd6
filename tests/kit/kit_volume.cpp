/*
 * Builds a volume image in memory and computes the name hashes its index needs.
 * volume_entry_offset alone decides where entries go: volume_build takes both the index distances
 * and the padding before each entry from it, so the two agree. vol_hash fills the index and also
 * drives the search for a colliding name. Nothing is kept between calls.
 */
#include "kit/kit_volume.h"
#include "kit/kit_bytes.h"

#include <stdexcept>

namespace kit {

namespace {

size_t align4(size_t n) { return (n + 3) & ~size_t{3}; }

constexpr size_t HEADER = 36;
constexpr size_t ENTRY_HDR = 17;

size_t entry_count(const VolumeSpec& s) { return s.count ? *s.count : s.files.size(); }

}  // namespace

uint16_t vol_hash(const std::string& name, const uint16_t keys[4]) {
  const size_t cut = name.rfind('\\');
  const std::string base = cut == std::string::npos ? name : name.substr(cut + 1);
  char field[13] = {};
  for (size_t i = 0; i < base.size() && i < 13; ++i) {
    char c = base[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    field[i] = c;
  }
  // A name of 13 or more characters leaves no NUL in field, so the array size bounds the length
  // too.
  size_t len = 0;
  while (len < 13 && field[len]) ++len;
  if (len == 0) throw std::invalid_argument("vol_hash: empty name");
  uint32_t v = 0;
  for (unsigned l = 0; l < 13; ++l) {
    const unsigned r = keys[l & 3] & 31u;
    // A rotation by 0 is skipped because shifting a 32-bit value by 32 is undefined.
    if (r) v = (v << r) | (v >> (32 - r));
    v ^= static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(field[l % len])));
  }
  return static_cast<uint16_t>(v % 65599u);
}

uint32_t volume_entry_offset(const VolumeSpec& setup, size_t i) {
  // With two files, the first of 5 bytes, the index ends at 36 + 8 = 44, so entry 0 is at 44 and
  // entry 1 at align4(44 + 17 + 5) = 68.
  size_t at = align4(HEADER + 4 * setup.files.size());
  for (size_t k = 0; k < i; ++k) at = align4(at + ENTRY_HDR + setup.files[k].bytes.size());
  return static_cast<uint32_t>(at);
}

std::string volume_build(const VolumeSpec& setup) {
  const size_t n = setup.files.size();
  std::string out(HEADER, '\0');
  for (size_t i = 0; i < setup.magic.size() && i < 22; ++i) out[i] = setup.magic[i];
  put16(out, 22, setup.flags);
  for (int k = 0; k < 4; ++k) put16(out, 24 + 2 * static_cast<size_t>(k), setup.keys[k]);
  put16(out, 32, static_cast<uint16_t>(entry_count(setup)));
  out.resize(align4(HEADER + 4 * n), '\0');
  uint32_t prev = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint32_t at = volume_entry_offset(setup, i);
    const size_t slot = HEADER + 4 * i;
    put16(out, slot, vol_hash(setup.files[i].name, setup.keys));
    // Entries at 44 and 68 give distances 11 and 6. The 16-bit field spans at most 65535 * 4 =
    // 262140 bytes.
    const uint32_t dist = (at - prev) / 4;
    if (dist > 0xFFFF) throw std::invalid_argument("volume_build: entry too far from the previous one");
    put16(out, slot + 2, static_cast<uint16_t>(dist));
    prev = at;
  }
  for (size_t i = 0; i < n; ++i) {
    const VolFile& f = setup.files[i];
    out.resize(volume_entry_offset(setup, i), '\0');
    std::string hdr(ENTRY_HDR, '\0');
    for (size_t c = 0; c < f.name.size() && c < 13; ++c) hdr[c] = f.name[c];
    // A stored_size changes this field only; the data written and the next entry's offset still
    // follow bytes.size().
    put32(hdr, 13, static_cast<uint32_t>(f.stored_size ? *f.stored_size : static_cast<int32_t>(f.bytes.size())));
    out += hdr;
    out += f.bytes;
  }
  out.resize(align4(out.size()), '\0');
  return out;
}

std::string vol_colliding_name(const std::string& like, const uint16_t keys[4], const std::string& prefix,
                               const std::string& ext) {
  const uint16_t want = vol_hash(like, keys);
  for (uint32_t i = 0; i < 10'000'000; ++i) {
    const std::string name = prefix + std::to_string(i) + ext;
    // Later numbers are never shorter, so once a name passes 8.3 length no further candidate can
    // fit.
    if (name.size() > 12) break;
    if (vol_hash(name, keys) == want && name != like) return name;
  }
  throw std::runtime_error("vol_colliding_name: no collision found");
}

}  // namespace kit
