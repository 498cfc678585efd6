// The mission scan's check of SCRIPT.DAT.
#include "sim/script_check.h"

#include <cstdio>

#include "sim/script_reader.h"

namespace {

const char* const SECTION_NAMES[SCRIPT_SECTION_TYPES] = {
    "header", "aircraft", "ship", "type 3", "place", "group", "type 6", "waypoint", "message offsets", "message texts"};

// Low byte first. Neither helper checks bounds, so the caller must know that at + 1 lies inside b.
uint16_t scc_le16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
int16_t scc_i16(const std::vector<uint8_t>& b, size_t at) { return static_cast<int16_t>(scc_le16(b, at)); }

// Where a record stands, for the refusal's text and for reading it again: the walk keeps one for
// each group and reference waypoint and comes back to the bytes through at.
struct where {
  unsigned section = 0, record = 0;
  int16_t type = 0;
  size_t at = 0;  // the record's first byte in the script
};

std::string refuse(const where& w, const char* field, const std::string& what) {
  char head[96];
  std::snprintf(head, sizeof head, "SCRIPT.DAT: section %u record %u (%s), %s: ", w.section, w.record,
                w.type >= 0 && w.type < SCRIPT_SECTION_TYPES ? SECTION_NAMES[w.type] : "?", field);
  return head + what;
}

std::string num(long v) { return std::to_string(v); }

// An index that must name one of n entries.
std::string index_fault(const where& w, const char* field, long index, long n, const char* list) {
  if (index >= 0 && index < n) return "";
  return refuse(w, field, num(index) + " outside the " + num(n) + " " + list);
}

// A run of count entries from first inside n entries.
std::string run_fault(const where& w, const char* field, long first, long count, long n, const char* list) {
  if (count < 0) return refuse(w, field, "count " + num(count) + " negative");
  // An empty run is accepted whatever its first index says.
  if (count == 0) return "";
  // With n = 5, first 3 and count 2 pass (5 <= 5), first 4 and count 2 do not. Both come from
  // 16-bit words, so the long sum cannot overflow.
  if (first >= 0 && first + count <= n) return "";
  return refuse(w, field, num(first) + " + " + num(count) + " outside the " + num(n) + " " + list);
}

}  // namespace

// Works in two passes. The first steps through the sections, checks each record's own fields and
// counts the lists; the second tests the indexes held by groups and reference waypoints. These
// wait because a record may refer to a section that comes later, so no list's length is final
// until the walk ends. The first fault found is returned at once.
std::string script_fault(const std::vector<uint8_t>& script, const std::array<uint16_t, 10>& sizes,
                         script_counts* counts_out) {
  where w;
  if (script.size() < 2) return "SCRIPT.DAT: no version word";
  if (script.size() - 2 > SCRIPT_BYTES_MAX)
    return "SCRIPT.DAT: " + num(static_cast<long>(script.size() - 2)) + " bytes after the version word, more than " +
           num(SCRIPT_BYTES_MAX);
  script_counts c;
  std::vector<where> groups, waypoints;
  size_t pos = 2;
  const size_t end = script.size();
  for (;;) {
    // A single byte left over also ends the walk quietly, as rd_read fails on it too; two or three
    // bytes are a type without a whole count and are refused. Each step is checked before pos
    // moves, so the unsigned difference cannot wrap.
    if (end - pos < 2) break;  // no section type: the pass is over
    w = where{c.sections, 0, 0, pos};
    if (end - pos < 4) return "SCRIPT.DAT: section " + num(c.sections) + ": its count is cut off by the end";
    const uint16_t type = scc_le16(script, pos);
    const uint16_t count = scc_le16(script, pos + 2);
    if (type >= SCRIPT_SECTION_TYPES)
      return "SCRIPT.DAT: section " + num(c.sections) + ", type " + num(type) + " above " + num(SCRIPT_SECTION_TYPES - 1);
    // script_next takes a record off right after reading a section head, so with a count of 0 it
    // would still hand out one record and the bytes that follow would be taken for it.
    if (count == 0) return "SCRIPT.DAT: section " + num(c.sections) + " (" + SECTION_NAMES[type] + "), count 0";
    pos += 4;
    w.type = static_cast<int16_t>(type);
    for (unsigned r = 0; r < count; ++r) {
      w.record = r;
      w.at = pos;
      size_t size = 0;
      switch (type) {
        case SEC_HEADER: size = SCR_HEADER_SIZE; break;
        case SEC_AIRCRAFT: size = SCR_AC_SIZE; break;
        case SEC_SHIP: size = SCR_SHIP_SIZE; break;
        case SEC_PLACE: size = SCR_PLACE_SIZE; break;
        case SEC_GROUP: size = SCR_GROUP_SIZE; break;
        case SEC_WAYPOINT:
          // The kind byte decides the length, so the head has to be inside the script before
          // script[pos] is read: 2 + 12 = 14 bytes for kind 0, 2 + 4 = 6 for the others.
          if (end - pos < SCR_WP_HEAD) return refuse(w, "+0 kind", "cut off by the end of the file");
          size = SCR_WP_HEAD + (script[pos] == 0 ? SCR_WP_POINT : SCR_WP_REF);
          break;
        default: size = sizes[type]; break;
      }
      if (end - pos < size) return refuse(w, "record", num(static_cast<long>(size)) + " bytes, cut off by the end of the file");
      const auto b = [&](size_t off) { return script[pos + off]; };
      switch (type) {
        case SEC_HEADER:
          if (b(HDR_WEATHER) > SCRIPT_WEATHER_MAX)
            return refuse(w, "+4 weather", num(b(HDR_WEATHER)) + " above " + num(SCRIPT_WEATHER_MAX));
          break;
        case SEC_AIRCRAFT:
          if (b(SCR_AC_TYPE) > SCRIPT_AIRCRAFT_TYPE_MAX)
            return refuse(w, "+0 type", num(b(SCR_AC_TYPE)) + " above " + num(SCRIPT_AIRCRAFT_TYPE_MAX));
          // The limit is on the unsigned byte, while the message shows it signed: 255 is refused
          // as -1.
          if (b(SCR_AC_PILOT) > SCRIPT_PILOT_SLOT_MAX)
            return refuse(w, "+2 pilot slot", num(static_cast<int8_t>(b(SCR_AC_PILOT))) + " outside 0.." +
                                                   num(SCRIPT_PILOT_SLOT_MAX));
          // 255 in the fitted byte means none, and then the rocket count is not looked at.
          if (b(SCR_AC_ROCKETS_FITTED) != SCRIPT_NO_ROCKETS && b(SCR_AC_ROCKETS) > SCRIPT_ROCKETS_MAX)
            return refuse(w, "+13 rockets", num(b(SCR_AC_ROCKETS)) + " above " + num(SCRIPT_ROCKETS_MAX));
          ++c.planes;
          break;
        case SEC_SHIP:
          if (b(SCR_SHIP_TYPE) > SCRIPT_SHIP_TYPE_MAX)
            return refuse(w, "+0 type", num(b(SCR_SHIP_TYPE)) + " above " + num(SCRIPT_SHIP_TYPE_MAX));
          ++c.ships;
          // Type 0 ships stay in ships, so indexes can name them, but they do not use up a mover.
          if (b(SCR_SHIP_TYPE) != 0) ++c.real_ships;
          break;
        case SEC_3: ++c.type3; break;
        case SEC_PLACE:
          // Tested before counting: the tenth place passes and the eleventh is refused.
          if (c.places == SCRIPT_PLACES_MAX)
            return refuse(w, "record", "more than " + num(SCRIPT_PLACES_MAX) + " places");
          ++c.places;
          break;
        case SEC_GROUP: {
          const uint8_t kind = b(SCR_GRP_KIND);
          // Has to come before the count by kind, whose array holds kinds 0 to 3.
          if (kind > SCRIPT_GROUP_KIND_MAX)
            return refuse(w, "+0 kind", num(kind) + " above " + num(SCRIPT_GROUP_KIND_MAX));
          const int16_t members = scc_i16(script, pos + SCR_GRP_MEMBERS);
          // A negative count passes here and is refused by run_fault in the second pass.
          if (kind == 0 && members > SCRIPT_FLIGHT_PLANES_MAX)
            return refuse(w, "+10 members", "a flight of " + num(members) + " planes, more than " +
                                                num(SCRIPT_FLIGHT_PLANES_MAX));
          if (b(SCR_GRP_ROCKETS) > SCRIPT_ROCKETS_MAX)
            return refuse(w, "+49 rockets", num(b(SCR_GRP_ROCKETS)) + " above " + num(SCRIPT_ROCKETS_MAX));
          if (b(SCR_GRP_COVER_COUNT) > SCRIPT_COVER_MAX)
            return refuse(w, "+18 cover count", num(b(SCR_GRP_COVER_COUNT)) + " above " + num(SCRIPT_COVER_MAX));
          ++c.groups;
          ++c.group_kinds[kind];
          groups.push_back(w);
          break;
        }
        case SEC_WAYPOINT:
          ++c.waypoints;
          // This tally is not the length in the script: a reference waypoint adds 8 here but takes
          // 6 bytes there.
          c.waypoint_bytes = static_cast<uint16_t>(c.waypoint_bytes + (b(0) == 0 ? 14 : 8));
          if (b(0) != 0) waypoints.push_back(w);
          break;
        default: break;
      }
      pos += size;
    }
    ++c.sections;
  }
  if (c.planes + c.real_ships > SCRIPT_MOVERS_MAX)
    return "SCRIPT.DAT: " + num(c.planes) + " planes and " + num(c.real_ships) + " ships, more than the " +
           num(SCRIPT_MOVERS_MAX) + " movers";
  std::string f;
  for (const where& g : groups) {
    const size_t p = g.at;
    const uint8_t kind = script[p + SCR_GRP_KIND];
    const int16_t base = scc_i16(script, p + SCR_GRP_BASE);
    // A negative base is accepted unchecked, and so is any base of a group that is not a flight.
    if (kind == 0 && base >= 0) {
      f = script[p + SCR_GRP_BASE_KIND] == 0 ? index_fault(g, "+8 base", base, c.places, "places")
                                              : index_fault(g, "+8 base", base, c.ships, "ships");
      if (!f.empty()) return f;
    }
    const long first = scc_i16(script, p + SCR_GRP_FIRST), members = scc_i16(script, p + SCR_GRP_MEMBERS);
    // Kinds 2 and 3 index planes and ships as one list: 6 planes and 4 ships allow 0 to 9.
    const long list = kind == 0 ? c.planes : kind == 1 ? c.ships : c.planes + c.ships;
    f = run_fault(g, "+12 first member", first, members, list, kind == 0 ? "planes" : kind == 1 ? "ships" : "objects");
    if (!f.empty()) return f;
    const int16_t home = scc_i16(script, p + SCR_GRP_HOME_WP);
    if (home >= 0 && !(f = index_fault(g, "+14 home waypoint", home, c.waypoints, "waypoints")).empty()) return f;
    f = run_fault(g, "+28 first waypoint", scc_i16(script, p + SCR_GRP_WP_FIRST), scc_i16(script, p + SCR_GRP_WP_COUNT),
                  c.waypoints, "waypoints");
    if (!f.empty()) return f;
    const int16_t escorted = scc_i16(script, p + SCR_GRP_ESCORTED);
    if (escorted >= 0 && !(f = index_fault(g, "+46 escorted group", escorted, c.groups, "groups")).empty()) return f;
    const uint8_t cover_kind = script[p + SCR_GRP_COVER_KIND];
    static const char* const COVER_FIELDS[3] = {"+20 cover", "+22 cover", "+24 cover"};
    // The first pass held the count to 3, so k stays inside COVER_FIELDS. A cover kind above 3
    // names no list and skips the loop. Unlike the base, a cover index within the count may not be
    // negative.
    for (unsigned k = 0; k < script[p + SCR_GRP_COVER_COUNT] && cover_kind <= 3; ++k) {
      const int16_t idx = scc_i16(script, p + SCR_GRP_COVER + 2 * k);
      static const char* const LISTS[4] = {"groups", "places", "ships", "planes"};
      const long n[4] = {c.groups, c.places, c.ships, c.planes};
      if (!(f = index_fault(g, COVER_FIELDS[k], idx, n[cover_kind], LISTS[cover_kind])).empty()) return f;
    }
  }
  for (const where& wp : waypoints) {
    const uint8_t kind = script[wp.at];
    const int16_t idx = scc_i16(script, wp.at + SCR_WP_HEAD);
    switch (kind) {
      case 1: f = index_fault(wp, "+2 index", idx, c.groups, "groups"); break;
      case 2: f = index_fault(wp, "+2 index", idx, c.planes, "planes"); break;
      case 3: f = index_fault(wp, "+2 index", idx, c.ships, "ships"); break;
      case 5: f = index_fault(wp, "+2 index", idx, c.places, "places"); break;
      default: break;  // kind 4 and above 5 resolve to nothing that is read
    }
    if (!f.empty()) return f;
  }
  // Reached only on acceptance, so after a refusal the caller's counts are as they were.
  if (counts_out) *counts_out = c;
  return "";
}
