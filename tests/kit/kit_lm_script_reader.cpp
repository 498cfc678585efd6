/*
 * Walks a script once from front to back: the version word, then section heads of type and count,
 * each followed by its records. Reads go through a cursor whose failure flag stays set, so a whole
 * record can be read before one check. The first refusal drops everything gathered so far.
 */
#include "kit/kit_lm_script_reader.h"

namespace kit {

namespace {

// Keeps a reference, so the bytes must outlive the cursor. A read that does not fit yields zero or
// empty bytes and leaves the position alone.
struct SrCursor {
  const Bytes& b;
  size_t at = 0;
  bool ok = true;
  bool need(size_t n) {
    // The subtraction is unsigned and would wrap with at past the end; the last test covers that
    // case.
    if (!ok || b.size() - at < n || at > b.size()) ok = false;
    return ok;
  }
  uint8_t u8() { return need(1) ? b[at++] : 0; }
  uint16_t u16() {
    if (!need(2)) return 0;
    // Low byte first: 34h 12h reads as 1234h.
    const auto v = static_cast<uint16_t>(b[at] | b[at + 1] << 8);
    at += 2;
    return v;
  }
  int32_t i32() {
    if (!need(4)) return 0;
    // Widened before shifting, so a top byte of 80h or more does not overflow a signed int.
    const uint32_t v = uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
    at += 4;
    return static_cast<int32_t>(v);
  }
  Bytes raw(size_t n) {
    if (!need(n)) return {};
    Bytes r(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
    return r;
  }
};

}  // namespace

// A line number without an offset throws from at(); an offset beyond the texts gives an empty
// line.
std::string ScriptRead::line(size_t i) const {
  std::string s;
  for (size_t k = offsets.at(i); k < texts.size() && texts[k] != 0; ++k) s.push_back(static_cast<char>(texts[k]));
  return s;
}

std::optional<ScriptRead> read_script(const Bytes& file, std::string* why) {
  ScriptRead r;
  SrCursor c{file};
  auto refuse = [&](const std::string& w) -> std::optional<ScriptRead> {
    if (why) *why = w;
    return std::nullopt;
  };
  r.version = c.u16();
  if (!c.ok) return refuse("no version word");
  // A file with the version word alone passes and has no sections.
  while (c.at < file.size()) {
    const uint16_t type = c.u16(), count = c.u16();
    if (!c.ok) return refuse("cut section head");
    r.order.push_back(type);
    r.counts.push_back(count);
    // For type 9 the count is a length in bytes, not a number of records, so the loop is skipped.
    for (uint16_t i = 0; i < count && type != 9; ++i) {
      switch (type) {
        case 0:
          r.header = c.raw(90);
          break;
        case 1: {
          SrAircraft a;
          // The comma operator keeps the reads in file order; the record takes 22 bytes.
          a.type = c.u8(), a.service = c.u8(), a.pilot = c.u8(), a.droptank = c.u8(), a.fuel = c.u8();
          a.damage = c.u8(), a.byte6 = c.u8(), a.rank = c.u8();
          a.angle_a = static_cast<int8_t>(c.u8()), a.angle_c = static_cast<int8_t>(c.u8());
          a.orient = static_cast<int16_t>(c.u16());
          a.rocket_kind = c.u8(), a.rockets = c.u8(), a.store_kind = c.u8(), a.store_count = c.u8();
          for (uint8_t& s : a.stores) s = c.u8();
          r.aircraft.push_back(a);
          break;
        }
        case 2: {
          SrShip s;
          s.cls = c.u8(), s.service = c.u8(), s.damage = c.u16(), s.word4 = static_cast<int16_t>(c.u16());
          s.flag_a = c.u8(), s.flag_b = c.u8(), s.long8 = c.i32(), s.long12 = c.i32();
          r.ships.push_back(s);
          break;
        }
        case 3:
          // Stepped over unread; these records show only in counts.
          c.raw(6);
          break;
        case 4: {
          SrPlace p;
          p.kind = c.u8(), p.service = c.u8(), p.x = c.i32(), p.y = c.i32();
          r.places.push_back(p);
          break;
        }
        case 5:
          r.groups.push_back({c.raw(58)});
          break;
        case 7: {
          SrWaypoint w;
          w.kind = c.u8(), w.message = c.u8();
          // The length depends on the kind: 14 bytes for kind 0, 6 for kinds 1 to 5.
          if (w.kind == 0) {
            for (int32_t& v : w.pos) v = c.i32();
          } else if (w.kind <= 5) {
            w.index = c.u16(), w.alt4 = c.u16();
          } else {
            return refuse("waypoint kind " + std::to_string(w.kind));
          }
          r.waypoints.push_back(w);
          break;
        }
        case 8:
          r.offsets.push_back(c.u16());
          break;
        default:
          return refuse("section type " + std::to_string(type));
      }
      // An incomplete record may already have been pushed, but refusing discards it with the rest.
      if (!c.ok) return refuse("section " + std::to_string(type) + " cut at record " + std::to_string(i));
    }
    if (type == 9) {
      r.texts = c.raw(count);
      if (!c.ok) return refuse("section 9 cut");
    }
  }
  return r;
}

}  // namespace kit
