// Independent writers of the per-type files (kit_types.h): plain code,
// which the fuzz target links on its own.
#include "kit/kit_types.h"
#include "kit/kit_bytes.h"

namespace kit {

namespace {

// Writes the three values as consecutive 16-bit words at at, at + 2 and at + 4, so one vector
// fills six bytes. The cast keeps a negative value's bit pattern: -1 goes out as FFFFh.
void svec(std::string& b, size_t at, const std::array<int16_t, 3>& v) {
  for (size_t i = 0; i < 3; ++i) put16_grow(b, at + 2 * i, static_cast<uint16_t>(v[i]));
}

}  // namespace

// Fields are applied in the order given, so a later one overwrites an earlier one where they
// overlap. A width other than 1, 2 or 4 writes nothing. A one-byte field is stored by plain
// indexing and must lie inside the record.
std::string aircraft_dat(const std::vector<DatField>& fields) {
  std::string b(131, '\0');
  for (const DatField& f : fields) {
    if (f.width == 1) b[f.at] = static_cast<char>(f.value);
    if (f.width == 2) put16_grow(b, f.at, static_cast<uint16_t>(f.value));
    if (f.width == 4) put32_grow(b, f.at, f.value);
  }
  // Trims what a wide field near the end has grown: four bytes at offset 129 reach 133, and the
  // last two are cut off again.
  b.resize(131);
  return b;
}

// Band 8 lands at 44 + 48 = 92. The four bytes between one band's word and the next stay zero.
std::string fmd_file(int16_t thrust, const std::array<int16_t, 9>& forward_drag) {
  std::string b(214, '\0');
  put16_grow(b, 40, static_cast<uint16_t>(thrust));
  for (size_t i = 0; i < 9; ++i) put16_grow(b, 44 + 6 * i, static_cast<uint16_t>(forward_drag[i]));
  return b;
}

// At most 25 spots (150 bytes) fit; a 26th would end at 156 and lengthen the record, since nothing
// trims it here.
std::string ship_dat(const std::vector<std::array<int16_t, 3>>& spots) {
  std::string b(154, '\0');
  for (size_t i = 0; i < spots.size(); ++i) svec(b, 6 * i, spots[i]);
  return b;
}

std::string pilot_plt(const std::map<uint16_t, int16_t>& words) {
  std::string b(112, '\0');
  for (const auto& [at, v] : words) put16_grow(b, at, static_cast<uint16_t>(v));
  return b;
}

// With seed 0, byte 37 is 259 & 255 = 3. Different seeds tell the two tables apart, and extra puts
// that many bytes behind the 856 of the tables.
std::string formation_file(uint8_t plane_seed, uint8_t ship_seed, size_t extra) {
  std::string b;
  for (size_t i = 0; i < 408; ++i) b += static_cast<char>((i * 7 + plane_seed) & 0xFF);
  for (size_t i = 0; i < 448; ++i) b += static_cast<char>((i * 7 + ship_seed) & 0xFF);
  b.append(extra, 'x');
  return b;
}

std::string gun_list_file(uint16_t flags, const std::vector<GunRec>& recs, int count) {
  std::string b;
  // A negative count means the real number of records. Zero or more is stored as given, so a file
  // can announce more or fewer records than it holds.
  put16_grow(b, 0, static_cast<uint16_t>(count < 0 ? recs.size() : static_cast<size_t>(count)));
  put16_grow(b, 2, flags);
  for (const GunRec& r : recs) {
    // Taken once, before the record's own writes lengthen the string. Records are 20 bytes, so the
    // first starts at 4 and the second at 24.
    const size_t at = b.size();
    put16_grow(b, at, r.bullet);
    put16_grow(b, at + 2, static_cast<uint16_t>(r.damage_mul));
    put16_grow(b, at + 4, r.rounds);
    svec(b, at + 6, r.muzzle);
    put16_grow(b, at + 12, static_cast<uint16_t>(r.bore_pitch));
    put16_grow(b, at + 14, static_cast<uint16_t>(r.bore_heading));
    put16_grow(b, at + 16, static_cast<uint16_t>(r.arc_pitch));
    put16_grow(b, at + 18, static_cast<uint16_t>(r.arc_heading));
  }
  return b;
}

std::string ship_gun_list_file(uint16_t flags, const std::vector<ShipGunRec>& recs, int count) {
  std::string b;
  put16_grow(b, 0, static_cast<uint16_t>(count < 0 ? recs.size() : static_cast<size_t>(count)));
  put16_grow(b, 2, flags);
  for (const ShipGunRec& r : recs) {
    const size_t at = b.size();
    // The kind is a single byte; the zero after it keeps the type word at +2 and the record at ten
    // bytes.
    b += static_cast<char>(r.kind);
    b += '\0';
    put16_grow(b, at + 2, r.type);
    svec(b, at + 4, r.pos);
  }
  return b;
}

// The zone and engine numbers inside flags are the caller's to set; they are not derived from
// zones. The header words at 6, 8 and 14 stay zero, and ten-byte zone records follow from offset
// 16.
std::string plane_damage_file(uint16_t flags, int16_t mul, int16_t mul_engine, int16_t fuel1, int16_t fuel2,
                              const std::vector<std::array<int16_t, 3>>& zones) {
  std::string b(16, '\0');
  put16_grow(b, 0, flags);
  put16_grow(b, 2, static_cast<uint16_t>(mul));
  put16_grow(b, 4, static_cast<uint16_t>(mul_engine));
  put16_grow(b, 10, static_cast<uint16_t>(fuel1));
  put16_grow(b, 12, static_cast<uint16_t>(fuel2));
  for (const auto& z : zones) {
    const size_t at = b.size();
    svec(b, at, z);
    b.append(4, '\x7E');  // not read
  }
  return b;
}

std::string ship_damage_file(uint16_t flags, int16_t mul, const std::vector<std::array<int16_t, 3>>& parts) {
  std::string b(4, '\0');
  put16_grow(b, 0, flags);
  put16_grow(b, 2, static_cast<uint16_t>(mul));
  for (const auto& p : parts) {
    const size_t at = b.size();
    svec(b, at, p);
    // Nonzero filler that brings each part to eight bytes.
    b.append(2, '\x7E');
  }
  return b;
}

std::string box_list_file(uint8_t byte1, const std::array<uint8_t, 4>& data,
                          const std::vector<std::array<uint8_t, 12>>& recs, int count) {
  std::string b;
  // The count is cut to one byte, so 256 records would be announced as 0.
  b += static_cast<char>(count < 0 ? recs.size() : static_cast<size_t>(count));
  b += static_cast<char>(byte1);
  for (uint8_t d : data) b += static_cast<char>(d);
  for (const auto& r : recs)
    for (uint8_t x : r) b += static_cast<char>(x);
  return b;
}

std::string bullet_table_file(const std::vector<BulletRec>& recs) {
  std::string b;
  put16_grow(b, 0, static_cast<uint16_t>(recs.size()));
  for (const BulletRec& r : recs) {
    const size_t at = b.size();
    // The record's first word is written as zero and has no field in BulletRec. The 32-bit range
    // at +12 completes the 16 bytes.
    put16_grow(b, at, 0);
    put16_grow(b, at + 2, r.evict);
    put16_grow(b, at + 4, static_cast<uint16_t>(r.damage));
    put16_grow(b, at + 6, static_cast<uint16_t>(r.refire));
    put16_grow(b, at + 8, static_cast<uint16_t>(r.speed));
    put16_grow(b, at + 10, static_cast<uint16_t>(r.life));
    put32_grow(b, at + 12, static_cast<uint32_t>(r.range));
  }
  return b;
}

std::string text_list(const std::vector<std::string>& strings) {
  std::string b;
  // Adding the character '\0' really appends a NUL, while the closing line feed gets none after
  // it. The strings A and B give five bytes: A, NUL, B, NUL, line feed. An empty list gives the
  // line feed alone.
  for (const std::string& s : strings) b += s + '\0';
  return b + "\n";
}

}  // namespace kit
