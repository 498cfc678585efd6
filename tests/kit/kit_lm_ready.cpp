// The ready-made missions' kit.
#include "kit/kit_lm_ready.h"

#include "core/mem.h"

namespace kit {

namespace {

// The strings are packed behind the size table: ten words from 1024h end at 1038h, "rb" with its
// NUL ends at 103Bh, SCRIPT.DAT with its NUL at 1046h and "wb" at 1049h. A longer text would run
// into the next one.
constexpr uint16_t LMR_SIZES_AT = 0x1024, LMR_READ_MODE_AT = 0x1038, LMR_SCRIPT_AT = 0x103B;
constexpr uint16_t LMR_WRITE_MODE_AT = 0x1046, LMR_NOTE_AT = 0x1049;
constexpr uint16_t LMR_BASE_AT = 0x226A, LMR_EXT_AT = 0x226F;

// The loop runs one step past the text to write the closing NUL.
void ready_put_str(uint16_t at, const std::string& s) {
  for (size_t i = 0; i <= s.size(); ++i)
    ds_wr8(static_cast<uint16_t>(at + i), i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
}

ScriptBytes lmr_group(const ReadyGroup& r) {
  GroupRec g;
  g.kind = r.kind;
  g.formation = r.formation;
  g.heading = r.heading;
  g.base_kind = r.base_ship;
  g.base = r.base;
  g.members = r.members;
  g.first = r.first;
  g.home_wp = r.home_wp;
  g.wp_count = r.route;
  g.wp_first = r.route_first;
  ScriptBytes b = group_record(g);
  // Set after group_record has built the bytes, since the loadout is not passed through GroupRec.
  b[7] = r.loadout;
  return b;
}

}  // namespace

void plant_lm_ready(const std::array<uint16_t, 10>& sizes) {
  for (uint16_t t = 0; t < sizes.size(); ++t) ds_wr16(static_cast<uint16_t>(LMR_SIZES_AT + 2 * t), sizes[t]);
  ready_put_str(LMR_READ_MODE_AT, "rb");
  ready_put_str(LMR_SCRIPT_AT, LMR_SCRIPT);
  ready_put_str(LMR_WRITE_MODE_AT, "wb");
  ready_put_str(LMR_NOTE_AT, LMR_SCRIPT);
  ready_put_str(LMR_BASE_AT, LMR_BASE);
  ready_put_str(LMR_EXT_AT, LMR_EXT);
}

// Emits sections in the order m.order gives, filling each from the matching list. Type 6 and types
// above 9 match no case, stay empty and are dropped like any section without records.
Script ready_script(const ReadyMission& m) {
  Script s;
  s.version = m.version;
  for (uint16_t type : m.order) {
    ScriptSection sec;
    sec.type = type;
    switch (type) {
      case 0:
        sec.records.push_back(m.header);
        break;
      case 1:
        for (const ReadyPlane& p : m.planes) {
          // The script writer's constant bytes; word 10 the own waypoint.
          ScriptBytes b(22, 255);
          b[0] = p.type;
          b[1] = p.service;
          b[2] = p.pilot;
          b[3] = 0;
          b[4] = 128;
          b[5] = 0;
          b[6] = 128;
          b[7] = 0;
          b[8] = b[9] = 0;
          // An own waypoint of -1 is stored as FFFFh. Bytes 12 to 21 keep the 255 they were filled
          // with.
          put16(b, 10, static_cast<uint16_t>(p.own_wp));
          sec.records.push_back(b);
        }
        break;
      case 2:
        for (const ReadyShip& sh : m.ships) {
          ScriptBytes b(16, 0);
          b[0] = sh.cls;
          b[1] = sh.service;
          put16(b, 4, static_cast<uint16_t>(sh.own_wp));
          sec.records.push_back(b);
        }
        break;
      case 3:
        for (int16_t wp : m.obj3_wps) {
          ScriptBytes b;
          push16(b, 0);
          push16(b, static_cast<uint16_t>(wp));
          push16(b, 0);
          sec.records.push_back(b);
        }
        break;
      case 4:
        for (const PlaceRec& p : m.places) sec.records.push_back(place_record(p));
        break;
      case 5:
        for (const ReadyGroup& g : m.groups) sec.records.push_back(lmr_group(g));
        break;
      case 7:
        for (const WaypointRec& w : m.waypoints) sec.records.push_back(waypoint_record(w));
        break;
      case 8: {
        // Each record is the offset of a line in section 9, counting one NUL per line. HOME, TURN,
        // MEET and SHIPS give 0, 5, 10 and 15, so both sections must walk the texts in the same
        // order.
        uint16_t at = 0;
        for (const std::string& t : m.texts) {
          ScriptBytes b;
          push16(b, at);
          sec.records.push_back(b);
          at = static_cast<uint16_t>(at + t.size() + 1);
        }
        break;
      }
      case 9: {
        ScriptBytes b;
        for (const std::string& t : m.texts) {
          b.insert(b.end(), t.begin(), t.end());
          b.push_back(0);
        }
        // Each character is a record of its own, so the sample's four lines with their NULs make
        // 21 records.
        for (uint8_t c : b) sec.records.push_back({c});
        break;
      }
      default:
        break;
    }
    if (!sec.records.empty()) s.sections.push_back(sec);
  }
  return s;
}

Bytes ready_bytes(const ReadyMission& m) { return script_bytes(ready_script(m)); }

// Planes, ships, waypoints and groups refer to one another by list position, so inserting or
// moving an entry means renumbering the fields that point at the shifted ones.
ReadyMission ready_sample() {
  ReadyMission m;
  m.header[0] = 2;
  m.header[1] = 6;
  m.header[2] = 5;
  m.header[4] = 1;
  put16(m.header, 12, 400);
  put16(m.header, 16, 0x1234);
  put16(m.header, 18, 0x5678);
  // A pattern that changes from byte to byte, cut to 8 bits: byte 20 holds 60, and byte 86 holds
  // 258 - 256 = 2.
  for (size_t i = 20; i < 90; ++i) m.header[i] = static_cast<uint8_t>(i * 3);
  m.places = {{.kind = 2, .country = 3, .x = 1000, .y = 2000}, {.kind = 4, .country = 1, .x = -5000, .y = 7000}};
  m.planes = {
      {.type = 11, .service = 3, .pilot = 2},                 // 0: flight A
      {.type = 20, .service = 1, .pilot = 7},                 // 1: enemy, skill 3
      {.type = 20, .service = 1, .pilot = 47},                // 2: enemy, ace 2
      {.type = 12, .service = 3, .pilot = 0},                 // 3: flight B
      {.type = 10, .service = 3, .pilot = 1},                 // 4: the player's flight
      {.type = 10, .service = 3, .pilot = 44},                // 5: the player
      {.type = 10, .service = 3, .pilot = 6, .own_wp = 7},    // 6
  };
  // Ship 1 has waypoint 0 as its own. Flight B's home, waypoint 8, refers to ship 1 and so ends at
  // waypoint 0, the home of flight A.
  m.ships = {{.cls = 5, .service = 1}, {.cls = 114, .service = 1, .own_wp = 0}};
  m.waypoints = {
      {.kind = 0, .message = 255, .point = {100, 200, 3000}},   // 0: home of A
      {.kind = 0, .message = 9, .point = {1, 2, 3}},            // 1: unused
      {.kind = 5, .message = 1, .index = 0, .alt4 = 50},        // 2: place 0, the player's home
      {.kind = 0, .message = 2, .point = {4000, 5000, 6000}},   // 3
      {.kind = 2, .message = 3, .index = 1},                    // 4: plane 1 -> its group's home 6
      {.kind = 1, .message = 255, .index = 2},                  // 5: group 2 -> its home 7
      {.kind = 0, .message = 255, .point = {-3000, 8000, 9000}},// 6: home of the enemy
      {.kind = 0, .message = 255, .point = {-6000, 1000, 0}},   // 7: home of the ship group
      {.kind = 3, .message = 255, .index = 1},                  // 8: ship 1 -> its own waypoint 0
  };
  // A group's members are consecutive from first, in the plane list for kind 0 and in the ship
  // list for kind 1. The four flights cover planes 0, 1-2, 3 and 4-6, so each plane belongs to one
  // group. The last group's route takes waypoints 3, 4 and 5.
  m.groups = {
      {.kind = 0, .formation = 3, .heading = 0x10, .base = 0, .members = 1, .first = 0, .home_wp = 0},
      {.kind = 0, .formation = 4, .heading = 0x20, .loadout = 2, .base = 1, .members = 2, .first = 1, .home_wp = 6,
       .route = 1, .route_first = 4},
      {.kind = 1, .formation = 5, .heading = 0xF0, .members = 2, .first = 0, .home_wp = 7},
      {.kind = 0, .formation = 6, .heading = 0x40, .base_ship = 1, .base = 0, .members = 1, .first = 3, .home_wp = 8},
      {.kind = 0, .formation = 7, .heading = 0xC0, .base = 0, .members = 3, .first = 4, .home_wp = 2, .route = 3,
       .route_first = 3},
  };
  m.texts = {"HOME", "TURN", "MEET", "SHIPS"};
  return m;
}

}  // namespace kit
