// Kit for scoring, the player's fate and the result record: a small world
// of planes, ships and flights on the flight program's run time with the
// tables that the credit reads (aircraft and ship types, pilot profiles,
// the skill bonus, the ordnance classes, the damage bytes, the area's
// ground objects, the result file's name and mode, the realism state); an
// independent reader of the 36-byte result record, from its field table;
// and seeds of the run-time library's generator for a wanted first draw.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kit/kit_bytes.h"
#include "kit/kit_sim_runtime.h"

namespace kit {

// The image's places of what the credit reads (the system's constants are
// not used, so that a wrong one shows).
inline constexpr uint16_t RSK_SKILL_BONUS_AT = 0x1930;
inline constexpr uint16_t RSK_CLASS_BOMB_AT = 0x1344, RSK_CLASS_BULLET_AT = 0x1348;
inline constexpr uint16_t RSK_CLASS_ROCKET_AT = 0x193A, RSK_CLASS_TORPEDO_AT = 0x19EC;
inline constexpr uint16_t RSK_DAMAGE_BYTES_AT = 0x0FE8;  // four bytes
inline constexpr uint16_t RSK_FILE_NAME_AT = 0x064A, RSK_FILE_MODE_AT = 0x0652;
inline constexpr uint16_t RSK_MISSION_KIND_AT = 0x477B, RSK_MISSION_TYPE_AT = 0x477C, RSK_FACTOR_AT = 0x4783;
inline constexpr uint16_t RSK_REALISM_AT = 0x42C8, RSK_CREDITED_AT = 0x4298, RSK_GRACE_AT = 0x4294;
inline constexpr uint16_t RSK_WEIGHTS_AT = 0x0636;
inline constexpr uint16_t RSK_RESULTS_AT = 0x5C8E;  // the result block, through 5CD9h
// The ordnance class numbers planted.
inline constexpr int16_t RSK_BULLET = 3, RSK_BOMB = 5, RSK_ROCKET = 6, RSK_TORPEDO = 7;
// The four skill bonus words.
inline constexpr std::array<int16_t, 4> RSK_SKILL = {11, 22, 33, 44};
inline constexpr const char* RSK_FILE = "RES.DAT";  // 8 bytes with its NUL: the mode follows
inline constexpr const char* RSK_MODULE_NAME = "RES";
inline constexpr uint16_t RSK_PLAYER_SLOT = ',';

struct RsPlane {
  uint8_t side = 0;
  uint8_t type = 1;            // aircraft type (its slot is type - 1)
  uint8_t pilot = 1;           // pilot slot
  std::array<int32_t, 3> pos = {0, 0, 1000};
  int16_t ground = 0;          // +184
  int16_t damage = 0;          // first word of its damage state
};
struct RsShip {
  uint8_t side = 1;
  uint8_t type = 1;            // ship type (its slot is type - 1)
  std::array<int32_t, 3> pos = {0, 0, 0};
  int16_t damage = 0;
};
struct RsAircraftType {
  uint16_t kill_value = 0;     // +125
  std::string name = "";       // at +10
  int16_t engines = 1;         // flight-model data +144
  int16_t gear = 0;            // flight-model data +152
};
struct RsShipType {
  uint8_t cls = 0;             // +108
  int16_t value = 0;           // +152
};
struct RsGround {
  uint16_t cls = 0;            // class word
  std::array<int32_t, 3> pos = {0, 0, 0};
};

// The run time's game, the ordnance classes and the skill bonus planted,
// the result file's name RSK_FILE and mode "wb", the report module, empty
// plane, ship and ground-object lists, mission factor 50, the grace timer
// running on an all-off realism block with zero weights.
class ResultsWorld : public SimRuntimeGame {
 public:
  ResultsWorld();
  // Types of slots 0.. (type t in slot t - 1), each with a 160-byte record.
  void aircraft_type(uint8_t type, const RsAircraftType& t);
  void ship_type(uint8_t type, const RsShipType& t);
  // The profile of a pilot slot: byte +65 and the name at +88.
  uint16_t profile(uint8_t slot, uint8_t named, const std::string& name);
  // New objects, appended to the plane list or the ship list.
  uint16_t plane(const RsPlane& p);
  uint16_t ship(const RsShip& s);
  // A plane flight of these members; their +52 names it. base_kind 0 a
  // place; otherwise base is the carrier.
  uint16_t flight(const std::vector<uint16_t>& members, uint8_t base_kind = 0, uint16_t base = 0);
  // The player's plane (pilot slot ',') and its flight.
  void player(uint16_t plane, uint16_t flight);
  // Area ground objects, each a far record: class word, position at +4.
  void ground(const std::vector<RsGround>& objects);
  // The realism state: block, credited settings, weights, grace timer.
  void realism(const std::array<int8_t, 16>& block, const std::array<int8_t, 16>& credited,
               const std::array<int8_t, 16>& weights, int32_t grace);
  void set8(uint16_t obj, uint16_t off, uint8_t v);
  void or8(uint16_t obj, uint16_t off, uint8_t bits);

 private:
  uint16_t planes_ = 0, ships_ = 0, aircraft_recs_ = 0, ship_recs_ = 0, profiles_ = 0;
  int16_t nplanes_ = 0, nships_ = 0;
};

// The 36-byte result record, read field by field from its table.
struct SimOut {
  int16_t outcome = 0;
  uint8_t fate = 0, zero3 = 0;
  int16_t aircraft_lost = 0;
  std::array<int16_t, 4> unused = {};
  int16_t carrier_gone = 0;
  int16_t own_targets = 0, own_ship_hits = 0, own_ships_sunk = 0, own_planes = 0;
  int16_t flt_targets = 0, flt_ship_hits = 0, flt_ships_sunk = 0, flt_planes = 0;
  int16_t target_points = 0, score = 0;
};
SimOut read_sim_out(const Bytes& rec);
// The record as it lies in the running data segment (at 5CA3h).
SimOut sim_out_in_ds();

// The first seed (0..65535) whose first draw of the run-time library's
// generator (by its definition: seed x 22695477 + 1, bits 16-30)
// satisfies want.
uint16_t rtl_seed_for(const std::function<bool(uint16_t)>& want);

}  // namespace kit
