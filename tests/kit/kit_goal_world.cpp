/*
 * Builds flights, planes, ships, places and type tables as raw records in a synthetic program's
 * data segment, and supplies scripted answers for recorded calls. The constructor plants
 * fixed-size arrays and points the program's variables at them; later calls fill records, raise
 * the counts in memory and keep the addresses in vectors. A flight has to exist before the objects
 * that join it, and the side and object lists are snapshots to be built once the objects they
 * should hold are in place. The functions at the end make a recorder answer according to the
 * arguments it logged.
 */
#include "kit/kit_goal_world.h"

#include "kit/kit_bytes.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "core/layout.h"
#include "core/mem.h"
#include "sim/goal_state.h"

namespace kit {

namespace {

// Record sizes and fields, written here from the records' descriptions.
constexpr uint16_t GWK_PLANE_BYTES = 264, GWK_SHIP_BYTES = 136, GWK_FLIGHT_BYTES = 86, GWK_PLACE_BYTES = 32;
constexpr uint16_t GWK_PLANE_DMG_BYTES = 20, GWK_SHIP_DMG_BYTES = 8;
constexpr uint16_t GWK_POS = 4, GWK_PITCH = 16, GWK_KIND = 24, GWK_TYPE = 25, GWK_STATUS = 26, GWK_SIDE = 38;
constexpr uint16_t GWK_DMG = 42, GWK_FLIGHT = 52, GWK_W148 = 148, GWK_PILOT = 187, GWK_PARTNER = 221;
constexpr uint16_t GWK_F_KIND = 0, GWK_F_TASK = 2, GWK_F_BASE_KIND = 3, GWK_F_BASE = 4, GWK_F_COUNT = 6, GWK_F_LIST = 8;
constexpr uint16_t GWK_F_TCOUNT = 14, GWK_F_TARGETS = 16, GWK_F_FLAGS59 = 59, GWK_F_SIDE = 66, GWK_F_TKIND = 67;
constexpr uint16_t GWK_P_POS = 4, GWK_P_KIND = 28, GWK_P_NATION = 29, GWK_P_FLAGS = 30;
constexpr uint16_t GWK_AC_NAME = 10, GWK_AC_KILL = 125, GWK_AC_BYTES = 160;
constexpr uint16_t GWK_SH_CLASS = 108, GWK_SH_VALUE = 152, GWK_SH_BYTES = 160;
constexpr uint16_t GWK_PP_65 = 65, GWK_PP_NAME = 88, GWK_PP_BYTES = 112, GWK_PP_NAME_ROOM = 20;
// GWK_FMD_PTR is a field of the plane's record; the other offsets lie inside the block it points
// to.
constexpr uint16_t GWK_FMD_PTR = 102, GWK_FMD_ENGINES = 144, GWK_FMD_GEAR = 152, GWK_FMD_BYTES = 160;
constexpr uint16_t GWK_TYPE_SLOTS = 16, GWK_PILOT_SLOTS = 194;
constexpr int GWK_TARGET_ROOM = 3;
// Data-segment places.
constexpr uint16_t GWK_SIDE_TABLE = 0x00C0, GWK_PLAYER_FLIGHT = 0x3B07, GWK_PLAYER_PLANE = 0x3B09;
constexpr uint16_t GWK_PLANE_LIST = 0x475B, GWK_FLIGHT_COUNT = 0x476B, GWK_PLACE_COUNT = 0x476E;
constexpr uint16_t GWK_SHIP_COUNT = 0x4774, GWK_PLANE_COUNT = 0x4776, GWK_OBJECT_COUNT = 0x4778;
// Both tables hold one byte per type and lie back to back: 159 aircraft bytes from 54BCh end at
// 555Bh, and 115 ship bytes from there end at 55CEh, where the pilot pointer lies.
constexpr uint16_t GWK_AIRCRAFT_SLOT = 0x54BC, GWK_SHIP_SLOT = 0x555B;
constexpr uint16_t GWK_PILOTS = 0x55CE, GWK_SHIP_RECS = 0x55D0, GWK_AIRCRAFT_RECS = 0x55D2;
constexpr uint8_t GWK_PLAYER_PILOT = ',';

// Plants at least one byte, so a list with room for nothing still gets an address of its own.
uint16_t gwk_zeros(SynthFlight& f, size_t n) { return f.plant(std::vector<uint8_t>(std::max<size_t>(n, 1), 0)); }

// The count in the program's memory decides the next slot, so a test that changes it also moves
// where the next entry goes. A full list throws before anything is written.
void gwk_append(uint16_t list, uint16_t count_at, uint16_t room, uint16_t v, const char* what) {
  const uint16_t n = ds_rd16(count_at);
  if (n >= room) throw std::out_of_range(std::string("goal world: no room for ") + what);
  ds_wr16(near_at(list, 2u * n), v);
  ds_wr16(count_at, static_cast<uint16_t>(n + 1));
}

}  // namespace

GoalWorld::GoalWorld(SynthFlight& f, const GoalRoom& room) : f_(f), room_(room) {
  // The arrays never grow: GoalRoom sets their size here, and later additions are checked against
  // the same numbers.
  flight_array_ = gwk_zeros(f, size_t{GWK_FLIGHT_BYTES} * static_cast<size_t>(room.flights));
  place_array_ = gwk_zeros(f, size_t{GWK_PLACE_BYTES} * static_cast<size_t>(room.places));
  plane_list_ = gwk_zeros(f, 2u * static_cast<size_t>(room.planes));
  ship_list_ = gwk_zeros(f, 2u * static_cast<size_t>(room.ships));
  ds_wr16(layout_var(G_flights), flight_array_);
  ds_wr16(layout_var(G_places), place_array_);
  ds_wr16(layout_var(G_ship_list), ship_list_);
  ds_wr16(GWK_PLANE_LIST, plane_list_);
  for (uint16_t c : {GWK_FLIGHT_COUNT, GWK_PLACE_COUNT, GWK_SHIP_COUNT, GWK_PLANE_COUNT, GWK_OBJECT_COUNT,
                     GWK_PLAYER_FLIGHT, GWK_PLAYER_PLANE})
    ds_wr16(c, 0);
  // The bounds are addresses of words, so the + 1 takes in the high byte of the last count.
  for (uint16_t a = KV_SIDE1_SHIPS; a <= KV_SIDE0_PLANE_COUNT + 1; ++a) ds_wr8(a, 0);
  // Type tables: every type on slot 0 until set; one zeroed record per slot.
  for (uint16_t t = 0; t < 159; ++t) ds_wr8(static_cast<uint16_t>(GWK_AIRCRAFT_SLOT + t), 0);
  for (uint16_t t = 0; t < 115; ++t) ds_wr8(static_cast<uint16_t>(GWK_SHIP_SLOT + t), 0);
  // Slots share one zeroed record until a type is set on them.
  aircraft_recs_ = gwk_zeros(f, 2u * GWK_TYPE_SLOTS);
  ship_recs_ = gwk_zeros(f, 2u * GWK_TYPE_SLOTS);
  // Sized for the larger of the two record kinds, because both the aircraft and the ship table
  // point to it.
  blank_rec_ = gwk_zeros(f, std::max(GWK_AC_BYTES, GWK_SH_BYTES));
  for (uint16_t i = 0; i < GWK_TYPE_SLOTS; ++i) {
    ds_wr16(near_at(aircraft_recs_, 2u * i), blank_rec_);
    ds_wr16(near_at(ship_recs_, 2u * i), blank_rec_);
  }
  ds_wr16(GWK_AIRCRAFT_RECS, aircraft_recs_);
  ds_wr16(GWK_SHIP_RECS, ship_recs_);
  // Pilot profiles: one blank profile shared by every slot until set.
  profiles_ = gwk_zeros(f, 2u * GWK_PILOT_SLOTS);
  const uint16_t blank = gwk_zeros(f, GWK_PP_BYTES);
  // Tests can read any slot without setting it first, but a write through one unset slot would
  // show in all the others.
  for (uint16_t i = 0; i < GWK_PILOT_SLOTS; ++i) ds_wr16(near_at(profiles_, 2u * i), blank);
  ds_wr16(GWK_PILOTS, profiles_);
}

// Returns the record's address, which plane, ship, targets and home take as their flight. Records
// lie in a row, 86 bytes each, so the third one starts at +172.
uint16_t GoalWorld::flight(const GoalFlightDef& d) {
  const auto n = static_cast<int>(flights_.size());
  if (n >= room_.flights) throw std::out_of_range("goal world: no room for a flight");
  const auto fl = near_at(flight_array_, size_t{GWK_FLIGHT_BYTES} * static_cast<size_t>(n));
  ds_wr8(near_at(fl, GWK_F_KIND), d.kind);
  ds_wr8(near_at(fl, GWK_F_TASK), d.task);
  ds_wr8(near_at(fl, GWK_F_FLAGS59), d.flags59);
  ds_wr8(near_at(fl, GWK_F_SIDE), d.side);
  ds_wr8(near_at(fl, GWK_F_TKIND), d.target_kind);
  // Each flight gets its own member list with space for room_.members addresses; the member count
  // stays 0 until objects join.
  ds_wr16(near_at(fl, GWK_F_LIST), gwk_zeros(f_, 2u * static_cast<size_t>(room_.members)));
  flights_.push_back(fl);
  ds_wr16(GWK_FLIGHT_COUNT, static_cast<uint16_t>(flights_.size()));
  return fl;
}

// Common part of plane and ship: plants the record and its damage block, fills the fields, and
// joins the flight if there is one. The callers add the object to the global list and the totals.
uint16_t GoalWorld::object(uint16_t flight, const GoalObj& o, bool ship) {
  const uint16_t obj = gwk_zeros(f_, ship ? GWK_SHIP_BYTES : GWK_PLANE_BYTES);
  ds_wr8(near_at(obj, GWK_KIND), ship ? 1 : 0);
  ds_wr8(near_at(obj, GWK_TYPE), o.type);
  ds_wr8(near_at(obj, GWK_SIDE), o.side);
  ds_wr16(near_at(obj, GWK_FLIGHT), flight);
  position(obj, o.x, o.y, o.alt);
  ds_wr16(near_at(obj, GWK_PITCH), static_cast<uint16_t>(o.pitch));
  for (int i = 0; i < 6; ++i) ds_wr8(near_at(obj, GWK_STATUS + static_cast<uint32_t>(i)), o.status[static_cast<size_t>(i)]);
  // The damage block has to be planted and linked first, since damage() writes through this
  // pointer.
  ds_wr16(near_at(obj, GWK_DMG), gwk_zeros(f_, ship ? GWK_SHIP_DMG_BYTES : GWK_PLANE_DMG_BYTES));
  damage(obj, o.damage);
  // These fields lie at +148, +187 and +221, beyond the 136 bytes of a ship's record, so writing
  // them for a ship would overwrite whatever follows it.
  if (!ship) {
    ds_wr8(near_at(obj, GWK_PILOT), o.pilot);
    ds_wr16(near_at(obj, GWK_PARTNER), o.partner);
    ds_wr16(near_at(obj, GWK_W148), static_cast<uint16_t>(o.w148));
  }
  // Flight 0 means the object belongs to none and appears only in the global lists.
  if (flight != 0)
    gwk_append(ds_rd16(near_at(flight, GWK_F_LIST)), near_at(flight, GWK_F_COUNT), static_cast<uint16_t>(room_.members),
               obj, "a member");
  return obj;
}

uint16_t GoalWorld::plane(uint16_t flight, const GoalObj& o) {
  const uint16_t p = object(flight, o, false);
  gwk_append(plane_list_, GWK_PLANE_COUNT, static_cast<uint16_t>(room_.planes), p, "a plane");
  planes_.push_back(p);
  // The object count is the sum of both kinds, so plane and ship each have to refresh it.
  ds_wr16(GWK_OBJECT_COUNT, static_cast<uint16_t>(planes_.size() + ships_.size()));
  return p;
}

uint16_t GoalWorld::ship(uint16_t flight, const GoalObj& o) {
  const uint16_t s = object(flight, o, true);
  gwk_append(ship_list_, GWK_SHIP_COUNT, static_cast<uint16_t>(room_.ships), s, "a ship");
  ships_.push_back(s);
  ds_wr16(GWK_OBJECT_COUNT, static_cast<uint16_t>(planes_.size() + ships_.size()));
  return s;
}

// Works like flight: the next record of a fixed array is filled, its address kept and returned,
// and the count in memory raised. The position is three 32-bit values from +4 on.
uint16_t GoalWorld::place(const GoalPlace& p) {
  const auto n = static_cast<int>(places_.size());
  if (n >= room_.places) throw std::out_of_range("goal world: no room for a place");
  const auto pl = near_at(place_array_, size_t{GWK_PLACE_BYTES} * static_cast<size_t>(n));
  ds_wr32(near_at(pl, GWK_P_POS), static_cast<uint32_t>(p.x));
  ds_wr32(near_at(pl, GWK_P_POS + 4), static_cast<uint32_t>(p.y));
  ds_wr32(near_at(pl, GWK_P_POS + 8), static_cast<uint32_t>(p.alt));
  ds_wr8(near_at(pl, GWK_P_KIND), p.kind);
  ds_wr8(near_at(pl, GWK_P_NATION), p.nation);
  ds_wr8(near_at(pl, GWK_P_FLAGS), p.flags);
  places_.push_back(pl);
  ds_wr16(GWK_PLACE_COUNT, static_cast<uint16_t>(places_.size()));
  return pl;
}

void GoalWorld::targets(uint16_t flight, uint8_t kind, const std::vector<uint16_t>& list) {
  if (list.size() > GWK_TARGET_ROOM) throw std::out_of_range("goal world: at most 3 targets");
  ds_wr8(near_at(flight, GWK_F_TKIND), kind);
  ds_wr8(near_at(flight, GWK_F_TCOUNT), static_cast<uint8_t>(list.size()));
  // All three slots are written, with zeros after the given targets, so a shorter list leaves none
  // of an earlier one behind.
  for (int i = 0; i < GWK_TARGET_ROOM; ++i) {
    const auto k = static_cast<size_t>(i);
    ds_wr16(near_at(flight, GWK_F_TARGETS + 2u * k), k < list.size() ? list[k] : 0);
  }
}

void GoalWorld::home(uint16_t flight, uint8_t kind, uint16_t base) {
  ds_wr8(near_at(flight, GWK_F_BASE_KIND), kind);
  ds_wr16(near_at(flight, GWK_F_BASE), base);
}

void GoalWorld::position(uint16_t obj, int32_t x, int32_t y, int32_t alt) {
  ds_wr32(near_at(obj, GWK_POS), static_cast<uint32_t>(x));
  ds_wr32(near_at(obj, GWK_POS + 4), static_cast<uint32_t>(y));
  ds_wr32(near_at(obj, GWK_POS + 8), static_cast<uint32_t>(alt));
}

namespace {
// Accepts the six status bytes by their offset in the record, not by an index from 0, and throws
// on anything else before memory is touched.
uint16_t gwk_status_at(uint16_t obj, int byte) {
  if (byte < 26 || byte > 31) throw std::out_of_range("goal world: status bytes are +26..+31");
  return near_at(obj, static_cast<uint32_t>(byte));
}
}  // namespace

// Adds bits and keeps those already set: 40h on a byte holding 01h gives 41h.
void GoalWorld::set_status(uint16_t obj, int byte, uint8_t bits) {
  const uint16_t a = gwk_status_at(obj, byte);
  ds_wr8(a, static_cast<uint8_t>(ds_rd8(a) | bits));
}
void GoalWorld::clear_status(uint16_t obj, int byte, uint8_t bits) {
  const uint16_t a = gwk_status_at(obj, byte);
  // The complement is computed as an int, so the result is cut back to a byte.
  ds_wr8(a, static_cast<uint8_t>(ds_rd8(a) & ~bits));
}
uint8_t GoalWorld::status(uint16_t obj, int byte) { return ds_rd8(gwk_status_at(obj, byte)); }

// Sets only the first word of the object's damage block; the rest keeps its value.
void GoalWorld::damage(uint16_t obj, int16_t word) { ds_wr16(ds_rd16(near_at(obj, GWK_DMG)), static_cast<uint16_t>(word)); }

// Plants a new block on every call, so values written into an earlier one are not carried over.
void GoalWorld::flight_model(uint16_t plane, int16_t engines, int16_t gear_height) {
  const uint16_t fmd = gwk_zeros(f_, GWK_FMD_BYTES);
  ds_wr16(near_at(fmd, GWK_FMD_ENGINES), static_cast<uint16_t>(engines));
  ds_wr16(near_at(fmd, GWK_FMD_GEAR), static_cast<uint16_t>(gear_height));
  ds_wr16(near_at(plane, GWK_FMD_PTR), fmd);
}

// Takes the flight from the plane's own record, so the plane should already belong to it; a plane
// without one sets the player's flight to 0. The plane's pilot is replaced.
void GoalWorld::player(uint16_t plane) {
  ds_wr16(GWK_PLAYER_PLANE, plane);
  ds_wr16(GWK_PLAYER_FLIGHT, ds_rd16(near_at(plane, GWK_FLIGHT)));
  ds_wr8(near_at(plane, GWK_PILOT), GWK_PLAYER_PILOT);
}

void GoalWorld::nation_side(uint8_t nation, uint8_t side) { ds_wr8(static_cast<uint16_t>(GWK_SIDE_TABLE + nation), side); }

// Returns the shared blank record for a slot that has not been set, so callers should not write
// through the result before aircraft_type has run.
uint16_t GoalWorld::aircraft_rec(uint8_t slot) const {
  if (slot >= GWK_TYPE_SLOTS) throw std::out_of_range("goal world: aircraft slot");
  return ds_rd16(near_at(aircraft_recs_, 2u * slot));
}
uint16_t GoalWorld::ship_rec(uint8_t slot) const {
  if (slot >= GWK_TYPE_SLOTS) throw std::out_of_range("goal world: ship slot");
  return ds_rd16(near_at(ship_recs_, 2u * slot));
}
uint16_t GoalWorld::profile(uint8_t slot) const {
  if (slot >= GWK_PILOT_SLOTS) throw std::out_of_range("goal world: pilot slot");
  return ds_rd16(near_at(profiles_, 2u * slot));
}

void GoalWorld::aircraft_type(uint8_t type, uint8_t slot, uint16_t kill_value, const std::string& name) {
  // A slot still on the blank record gets one of its own before the writes below, which would
  // otherwise change every unset slot. Later types on the same slot share that record and
  // overwrite its values.
  if (aircraft_rec(slot) == blank_rec_) ds_wr16(near_at(aircraft_recs_, 2u * slot), gwk_zeros(f_, GWK_AC_BYTES));
  const uint16_t rec = aircraft_rec(slot);
  // The type has to be below 159, as the ship table starts right after the aircraft bytes.
  ds_wr8(static_cast<uint16_t>(GWK_AIRCRAFT_SLOT + type), slot);
  ds_wr16(near_at(rec, GWK_AC_KILL), kill_value);
  // The name field runs from +10 up to the kill value at +125, so 114 characters and the end byte
  // fit.
  if (name.size() >= GWK_AC_KILL - GWK_AC_NAME) throw std::out_of_range("goal world: aircraft name too long");
  // Runs one step past the name to write its zero, which ends a shorter name over an older, longer
  // one.
  for (size_t i = 0; i <= name.size(); ++i)
    ds_wr8(near_at(rec, GWK_AC_NAME + i), i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
}

void GoalWorld::ship_type(uint8_t type, uint8_t slot, uint8_t cls, int16_t value) {
  // Same rule as for aircraft: the slot leaves the blank record before its first write.
  if (ship_rec(slot) == blank_rec_) ds_wr16(near_at(ship_recs_, 2u * slot), gwk_zeros(f_, GWK_SH_BYTES));
  const uint16_t rec = ship_rec(slot);
  ds_wr8(static_cast<uint16_t>(GWK_SHIP_SLOT + type), slot);
  ds_wr8(near_at(rec, GWK_SH_CLASS), cls);
  ds_wr16(near_at(rec, GWK_SH_VALUE), static_cast<uint16_t>(value));
}

void GoalWorld::pilot_profile(uint8_t slot, uint8_t b65, const std::string& name) {
  if (slot >= GWK_PILOT_SLOTS) throw std::out_of_range("goal world: pilot slot");
  if (name.size() >= GWK_PP_NAME_ROOM) throw std::out_of_range("goal world: pilot name too long");
  // A fresh zeroed profile each time, so the name, at most 19 characters, is ended by the zeros
  // already there.
  const uint16_t p = gwk_zeros(f_, GWK_PP_BYTES);
  ds_wr8(near_at(p, GWK_PP_65), b65);
  for (size_t i = 0; i < name.size(); ++i) ds_wr8(near_at(p, GWK_PP_NAME + i), static_cast<uint8_t>(name[i]));
  ds_wr16(near_at(profiles_, 2u * slot), p);
}

// Fills one block from both ends: side 0 grows from the front, any other side from the back,
// planes before ships. With planes P1 (side 0) and P2 (side 1) and ships S1 (side 0) and S2 (side
// 1), the block reads P1, S1, S2, P2. Each of the four lists is one unbroken run, and those of the
// other side are in reverse order of creation.
void GoalWorld::side_lists() {
  const size_t total = planes_.size() + ships_.size();
  const uint16_t block = gwk_zeros(f_, 2u * total);
  size_t front = 0, back = total;
  uint16_t first[2][2] = {{0, 0}, {0, 0}};  // [side 0 / other][planes / ships]
  uint16_t count[2][2] = {{0, 0}, {0, 0}};
  const std::vector<uint16_t>* lists[2] = {&planes_, &ships_};
  for (int k = 0; k < 2; ++k) {
    for (uint16_t o : *lists[k]) {
      const bool s0 = ds_rd8(near_at(o, GWK_SIDE)) == 0;
      const size_t i = s0 ? front++ : --back;
      const auto at = near_at(block, 2u * i);
      ds_wr16(at, o);
      const int s = s0 ? 0 : 1;
      // A front list starts at its first entry. A back list grows downwards, so its newest entry
      // is its start and the pointer moves each time.
      if (s0 ? count[s][k] == 0 : true) first[s][k] = at;
      ++count[s][k];
    }
  }
  // A list without entries is stored as address 0 with count 0.
  ds_wr16(KV_SIDE0_PLANES, first[0][0]);
  ds_wr16(KV_SIDE0_SHIPS, first[0][1]);
  ds_wr16(KV_SIDE1_PLANES, first[1][0]);
  ds_wr16(KV_SIDE1_SHIPS, first[1][1]);
  ds_wr16(KV_SIDE0_PLANE_COUNT, count[0][0]);
  ds_wr16(KV_SIDE0_SHIP_COUNT, count[0][1]);
  ds_wr16(KV_SIDE1_PLANE_COUNT, count[1][0]);
  ds_wr16(KV_SIDE1_SHIP_COUNT, count[1][1]);
}

std::vector<uint16_t> GoalWorld::members(uint16_t flight) {
  std::vector<uint16_t> out;
  // The count is read as signed, so 8000h and above gives an empty result instead of a long walk
  // through memory.
  const auto n = static_cast<int16_t>(ds_rd16(near_at(flight, GWK_F_COUNT)));
  const uint16_t list = ds_rd16(near_at(flight, GWK_F_LIST));
  for (int16_t i = 0; i < n; ++i) out.push_back(ds_rd16(near_at(list, 2u * static_cast<uint16_t>(i))));
  return out;
}

void GoalWorld::object_lists() {
  // One word more than the objects leaves a zero at the end. Planes come first, then ships, each
  // in the order they were added.
  const uint16_t objects = gwk_zeros(f_, 2u * (planes_.size() + ships_.size() + 1));
  uint16_t i = 0;
  for (uint16_t p : planes_) ds_wr16(near_at(objects, 2u * i++), p);
  for (uint16_t s : ships_) ds_wr16(near_at(objects, 2u * i++), s);
  ds_wr16(0x475D, objects);
  ds_wr16(0x4772, 0);
  const uint16_t order = gwk_zeros(f_, 2u * (flights_.size() + 1));
  const uint16_t second = gwk_zeros(f_, 2u * (flights_.size() + 1));
  uint16_t n2 = 0;
  for (size_t k = 0; k < flights_.size(); ++k) {
    ds_wr16(near_at(order, 2u * k), flights_[k]);
    // The second list takes only flights whose kind is 0, without gaps: kinds 0, 1, 0 put the
    // first and third flight in it and make n2 2.
    if (ds_rd8(near_at(flights_[k], GWK_F_KIND)) == 0) ds_wr16(near_at(second, 2u * n2++), flights_[k]);
  }
  ds_wr16(0x4751, order);
  ds_wr16(0x474F, second);
  ds_wr16(0x4763, n2);
}

void GoalWorld::orient(SynthFlight& f, uint16_t obj) {
  // Links the two ways: the object's word at +32 points to the block, and the block's last word,
  // at +40, points back to the object's pitch at +16.
  const uint16_t block = gwk_zeros(f, 42);
  ds_wr16(near_at(block, 40), static_cast<uint16_t>(obj + 16));
  ds_wr16(near_at(obj, 32), block);
}

void GoalWorld::speed(uint16_t flight, int16_t per_frame) { ds_wr16(near_at(flight, 48), static_cast<uint16_t>(per_frame)); }

void answer_by_args(SeamRecorder& rec, const std::string& name,
                    std::function<int64_t(const std::vector<int64_t>& args)> fn) {
  // fn is moved into the handler and name is copied, so both outlast this call; rec is held by
  // reference and has to stay where it is.
  rec.on(name, [&rec, name, fn = std::move(fn)] {
    // Relies on the current call being the last log line when the handler runs. The first word is
    // skipped as the name, and reading stops at the first word that is not a number.
    std::istringstream line(rec.log().back());
    std::string word;
    line >> word;
    std::vector<int64_t> args;
    int64_t v = 0;
    while (line >> v) args.push_back(v);
    rec.result(name, fn(args));
  });
}

void answer_for(SeamRecorder& rec, const std::string& name, const std::vector<uint16_t>& yes) {
  // The list is copied into the handler, so a temporary will do. Only the first argument is
  // compared, cut to 16 bits like the addresses; a call without arguments gets 0.
  answer_by_args(rec, name, [yes](const std::vector<int64_t>& args) -> int64_t {
    if (args.empty()) return 0;
    return std::find(yes.begin(), yes.end(), static_cast<uint16_t>(args[0])) != yes.end() ? 1 : 0;
  });
}

void goal_seam_defaults(SeamRecorder& rec) {
  answer_by_args(rec, "plane_is_down", [](const std::vector<int64_t>& args) -> int64_t {
    // Reads the plane's first status byte, +26, at the time of the call, so set_status(obj, 26,
    // 0x40) turns the answer to 1 at once and clear_status turns it back unless bit 0 is set too.
    return !args.empty() && (ds_rd8(near_at(static_cast<uint16_t>(args[0]), GWK_STATUS)) & 0x41) != 0 ? 1 : 0;
  });
  // The remaining answers are constants that ignore the arguments: 0 for these, 1 for the group
  // after them.
  for (const char* name : {"has_ordnance", "rockets_left", "torpedo_loaded", "place_damage_ratio", "plane_in_trouble"})
    rec.result(name, 0);
  for (const char* name : {"can_reach_home", "wp_current_pos", "slider_value"}) rec.result(name, 1);
}

}  // namespace kit
