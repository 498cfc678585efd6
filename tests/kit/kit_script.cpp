// The SCRIPT.DAT writer.
#include "kit/kit_script.h"

#include "core/mem.h"
#include "kit/kit_bytes.h"

namespace kit {

namespace {

constexpr uint16_t SIZES_AT = 0x07FB;  // the image's place of the size table

}  // namespace

ScriptBytes header_record(const HeaderRec& r) {
  // Starts as zeros, so the bytes that no field sets are written as 0.
  ScriptBytes b(90, 0);
  b[0] = r.mode;
  b[2] = r.area;
  b[4] = r.weather;
  b[6] = r.modules;
  return b;
}

ScriptBytes place_record(const PlaceRec& r) {
  ScriptBytes b(10, 0);
  b[0] = r.kind;
  b[1] = r.country;
  put32(b, 2, static_cast<uint32_t>(r.x));
  put32(b, 6, static_cast<uint32_t>(r.y));
  return b;
}

ScriptBytes group_record(const GroupRec& r) {
  // The fixed 58 bytes start as zeros, and offsets not set below, such as 7 and 16, stay 0. Signed
  // fields keep their bit pattern, so a base of -1 is stored as FFFFh.
  ScriptBytes b(58, 0);
  b[0] = r.kind;
  b[1] = r.formation;
  b[2] = r.alt_class;
  b[3] = r.task;
  b[4] = r.heading;
  b[5] = r.base_kind;
  b[6] = r.cover_kind;
  put16(b, 8, static_cast<uint16_t>(r.base));
  put16(b, 10, static_cast<uint16_t>(r.members));
  put16(b, 12, static_cast<uint16_t>(r.first));
  put16(b, 14, static_cast<uint16_t>(r.home_wp));
  b[18] = r.cover_count;
  for (int k = 0; k < 3; ++k) put16(b, 20 + 2 * k, static_cast<uint16_t>(r.cover[k]));
  put16(b, 26, static_cast<uint16_t>(r.wp_count));
  put16(b, 28, static_cast<uint16_t>(r.wp_first));
  b[30] = r.launch;
  b[33] = r.byte33;
  for (int k = 0; k < 3; ++k) put16(b, 40 + 2 * k, static_cast<uint16_t>(r.words40[k]));
  put16(b, 46, static_cast<uint16_t>(r.escorted));
  b[49] = r.rockets;
  b[51] = r.torpedo;
  for (int k = 0; k < 6; ++k) b[52 + k] = r.stores[k];
  return b;
}

ScriptBytes waypoint_record(const WaypointRec& r) {
  // Kind 0 adds three 32-bit coordinates to these two bytes, 14 in all; other kinds add two words,
  // 6 in all.
  ScriptBytes b{r.kind, r.message};
  if (r.kind == 0) {
    for (int32_t v : r.point) {
      push16(b, static_cast<uint16_t>(v));
      // The high word follows the low one: 12345h is written as 2345h, then 0001h.
      push16(b, static_cast<uint16_t>(static_cast<uint32_t>(v) >> 16));
    }
  } else {
    push16(b, static_cast<uint16_t>(r.index));
    push16(b, r.alt4);
  }
  return b;
}

ScriptBytes script_bytes(const Script& s) {
  ScriptBytes b;
  push16(b, s.version);
  for (const ScriptSection& sec : s.sections) {
    push16(b, sec.type);
    size_t count = sec.records.size();
    // Type 9 counts bytes instead of records: texts of 5 and 7 bytes announce 12.
    if (sec.type == 9) {
      count = 0;
      for (const ScriptBytes& r : sec.records) count += r.size();
    }
    // An announced count of 0 or more replaces the computed one, while the records below are still
    // written in full, so the two can differ on purpose.
    push16(b, static_cast<uint16_t>(sec.announced >= 0 ? static_cast<size_t>(sec.announced) : count));
    for (const ScriptBytes& r : sec.records) b.insert(b.end(), r.begin(), r.end());
  }
  b.insert(b.end(), s.tail.begin(), s.tail.end());
  return b;
}

void plant_section_sizes(const std::array<uint16_t, 10>& sizes) {
  // One word per type in the data segment: type 5 lands at 07FBh + 10 = 0805h.
  for (uint16_t t = 0; t < sizes.size(); ++t) ds_wr16(static_cast<uint16_t>(SIZES_AT + 2 * t), sizes[t]);
}

}  // namespace kit
