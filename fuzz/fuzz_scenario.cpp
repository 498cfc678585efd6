// Fuzz target: the mission scan's check of SCRIPT.DAT and, for every
// script it accepts, the scan's walk over it in the emulated memory. The
// input is the script itself (version word first); the section size table
// is the kit's.
//
// Invariants of an accepted script: the walk counts exactly what the check
// counted (planes, ships, places, groups by kind, type-3 records,
// waypoints and their bytes), marks no pilot slot outside the 194 flags,
// places at most 10 points, leaves fewer than 2 bytes unread and writes
// nothing outside the scan's results, the flags, the points and the buffer.
#include <cstring>
#include <string>
#include <vector>

#include "common.h"
#include "program.h"
#include "core/mem.h"
#include "kit/kit_script.h"
#include "sim/object_rec.h"
#include "sim/scan_walk.h"
#include "sim/scenario_scan.h"
#include "sim/script_check.h"
#include "sim/script_reader.h"

namespace {

constexpr uint16_t FLAGS_AT = 0xA000, PLACES_AT = 0xA100, BUF_AT = 0xA200;
constexpr uint16_t SCRIPT_SEG = 0x2000;

int16_t w(uint16_t at) { return static_cast<int16_t>(ds_rd16(at)); }

}  // namespace

// A 22-byte aircraft record and a 16-byte ship record.
kit::ScriptBytes plane(uint8_t type, uint8_t pilot) {
  kit::ScriptBytes b(22, 0);
  b[0] = type;
  b[2] = pilot;
  b[12] = 255;
  return b;
}
kit::ScriptBytes ship(uint8_t type) {
  kit::ScriptBytes b(16, 0);
  b[0] = type;
  return b;
}

void fuzz_write_seeds(const std::string& dir) {
  kit::Script s;
  s.sections.push_back({0, {kit::header_record({.area = 3, .weather = 1})}});
  s.sections.push_back({1, {plane(5, ','), plane(6, 4)}});
  s.sections.push_back({3, {kit::ScriptBytes(6, 3)}});
  s.sections.push_back({2, {ship(7)}});
  s.sections.push_back({4, {kit::place_record({.x = 5, .y = 6})}});
  s.sections.push_back({5, {kit::group_record({.base = 0, .members = 2, .home_wp = 0, .wp_count = 2}),
                            kit::group_record({.kind = 1, .members = 1})}});
  s.sections.push_back({7, {kit::waypoint_record({.kind = 0}), kit::waypoint_record({.kind = 2, .index = 1})}});
  s.sections.push_back({8, {kit::ScriptBytes(2, 0)}});
  s.sections.push_back({9, {kit::ScriptBytes(20, 'a')}});
  fuzz_write_seed(dir, "mission", "", fuzz_view(kit::script_bytes(s)));
  kit::Script small;
  small.sections.push_back({1, {plane(0, ',')}});
  fuzz_write_seed(dir, "one_plane", "", fuzz_view(kit::script_bytes(small)));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0x8001) return 0;
  const std::vector<uint8_t> script(data, data + size);
  script_counts c;
  if (!script_fault(script, kit::SCRIPT_SIZES, &c).empty()) return 0;
  fuzz_enter_program([](layout_table&) {});
  kit::plant_section_sizes();
  std::memcpy(mem_range(seg_lin(SCRIPT_SEG, 0), static_cast<uint32_t>(size)), data, size);
  std::vector<uint8_t> before(mem_range(seg_lin(FUZZ_DGROUP, 0), 0x10000), mem_range(seg_lin(FUZZ_DGROUP, 0), 0x10000) + 0x10000);
  int16_t distinct = 0;
  scan_results_clear();
  scan_walk(make_far(SCRIPT_SEG, 0), static_cast<uint16_t>(size), FLAGS_AT, PLACES_AT, BUF_AT, &distinct);
  fuzz_check(w(KV_PLANE_COUNT) == c.planes, "planes counted alike");
  fuzz_check(w(KV_SHIP_COUNT) == c.ships, "ships counted alike");
  fuzz_check(w(KV_PLACE_COUNT) == c.places && c.places <= 10, "places counted alike, at most 10");
  fuzz_check(w(KV_FLIGHT_COUNT) == c.groups, "groups counted alike");
  for (uint16_t k = 0; k < 4; ++k) fuzz_check(w(KV_GROUP_KIND_COUNTS + 2 * k) == c.group_kinds[k], "group kinds alike");
  fuzz_check(w(KV_TYPE3_COUNT) == c.type3, "type-3 records alike");
  fuzz_check(w(KV_WAYPOINT_COUNT) == c.waypoints, "waypoints alike");
  fuzz_check(ds_rd16(KV_WAYPOINT_BYTES) == c.waypoint_bytes, "waypoint bytes alike");
  fuzz_check(w(KV_READ_LEFT) >= 0 && w(KV_READ_LEFT) < 2, "the walk reads the whole script");
  const uint8_t* now = mem_range(seg_lin(FUZZ_DGROUP, 0), 0x10000);
  auto inside = [](uint32_t a, uint32_t from, uint32_t n) { return a >= from && a < from + n; };
  for (uint32_t a = 0; a < 0x10000; ++a) {
    if (now[a] == before[a]) continue;
    const bool ok = inside(a, KV_SCAN_CLEAR_FIRST, KV_SCAN_CLEAR_LAST + 1u - KV_SCAN_CLEAR_FIRST) ||
                    inside(a, KV_MISSION_HEADER, 90) || inside(a, KV_MSG_OFFSETS, 8) || inside(a, KV_GROUP_KIND_COUNTS, 8) ||
                    inside(a, KV_FLIGHT_COUNT, 2) || inside(a, KV_PLACE_COUNT, 2) || inside(a, KV_TYPE3_COUNT, 2) ||
                    inside(a, KV_SHIP_GROUP_COUNT, 8) || inside(a, KV_PLAYER_RANK, 2) || inside(a, KV_SECTION_LEFT, 4) ||
                    inside(a, KV_READ_LEFT, 6) || inside(a, FLAGS_AT, 194) || inside(a, PLACES_AT, 120) ||
                    inside(a, BUF_AT, 90);
    fuzz_check(ok, "the walk writes only the scan's results");
  }
  return 0;
}
