/*
 * Fills a flight program's data segment with the records that target choice reads, and pokes
 * single fields of objects in it. PilotDesk plants type, ship and pilot records first, then
 * pointer tables holding their offsets, and hooks those tables to fixed variables. The free
 * functions work on objects that already stand in the segment, so the planes, and the plane list
 * that spot searches, must exist before they are called. Little-endian buffers are composed in
 * host memory and then planted, while single fields are written in place.
 */
#include "kit/kit_targets.h"

#include "kit/kit_bytes.h"

#include <stdexcept>

#include "core/layout.h"
#include "core/mem.h"

namespace kit {

namespace {

// Places of the flight program's data segment and record sizes, from the
// layouts of the type tables.
constexpr uint16_t AIRCRAFT_SLOT_AT = 0x54BC, TG_AIRCRAFT_RECS_AT = 0x55D2, TG_PILOT_INDEX_AT = 0x55CE;
// The _SLOT_AT places hold one type byte per slot, while the _RECS_AT places hold the near address
// of a pointer table with one word per slot.
constexpr uint16_t SHIP_SLOT_AT = 0x555B, TG_SHIP_RECS_AT = 0x55D0;
constexpr size_t TG_AIRCRAFT_BYTES = 131, TG_PILOT_BYTES = 112, TG_SHIP_BYTES = 154, TG_PILOT_SLOT_COUNT = 194;
constexpr uint16_t TG_TYPE = 25, TG_PILOT = 187, TG_GUN_LIST = 94, TG_GUN_STATE = 96, TG_BRAIN = 74;

// Stores the low byte first, so 0x1234 at 4 puts 0x34 in b[4] and 0x12 in b[5]; the caller sizes b
// to hold at + 1.
void le16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}


}  // namespace

// Needs at least one pilot when the index is built, because the spare index entries fall back on
// pilots_.at(0), which throws on an empty list. The flight is kept by reference for give_guns and
// must outlive the desk.
PilotDesk::PilotDesk(SynthFlight& f, int aircraft_slots, int pilots, int ship_slots) : f_(f) {
  std::vector<uint8_t> table(2 * static_cast<size_t>(aircraft_slots), 0);
  for (int s = 0; s < aircraft_slots; ++s) {
    aircraft_.push_back(f.plant(std::vector<uint8_t>(TG_AIRCRAFT_BYTES, 0)));
    le16(table, 2 * static_cast<size_t>(s), aircraft_.back());
    // The slot-to-type map is the identity, so a type byte written by set_type picks the record of
    // the same number.
    ds_wr8(near_at(AIRCRAFT_SLOT_AT, static_cast<uint32_t>(s)), static_cast<uint8_t>(s));
  }
  // The pointer table goes in after its records, since it carries the offsets their planting
  // returned.
  ds_wr16(TG_AIRCRAFT_RECS_AT, f.plant(table));
  for (int p = 0; p < pilots; ++p) pilots_.push_back(f.plant(std::vector<uint8_t>(TG_PILOT_BYTES, 0)));
  std::vector<uint8_t> index(2 * TG_PILOT_SLOT_COUNT, 0);
  // With the default 6 pilots, entries 0 to 5 get their own profile and entries 6 to 193 repeat
  // profile 0. A change to pilot 0 therefore shows in those later slots too.
  for (size_t i = 0; i < TG_PILOT_SLOT_COUNT; ++i) le16(index, 2 * i, i < pilots_.size() ? pilots_[i] : pilots_.at(0));
  ds_wr16(TG_PILOT_INDEX_AT, f.plant(index));
  std::vector<uint8_t> ships(2 * static_cast<size_t>(ship_slots), 0);
  for (int s = 0; s < ship_slots; ++s) {
    ships_.push_back(f.plant(std::vector<uint8_t>(TG_SHIP_BYTES, 0)));
    le16(ships, 2 * static_cast<size_t>(s), ships_.back());
    ds_wr8(near_at(SHIP_SLOT_AT, static_cast<uint32_t>(s)), static_cast<uint8_t>(s));
  }
  ds_wr16(TG_SHIP_RECS_AT, f.plant(ships));
}

// The slot is looked up with a bounds check, so an unplanted slot throws before anything is
// written; the offset within the record is not checked.
void PilotDesk::aircraft_u8(int slot, uint16_t off, uint8_t v) const { ds_wr8(near_at(aircraft(slot), off), v); }
void PilotDesk::pilot_i16(int slot, uint16_t off, int16_t v) const {
  ds_wr16(near_at(pilot(slot), off), static_cast<uint16_t>(v));
}
void PilotDesk::ship_u8(int slot, uint16_t off, uint8_t v) const { ds_wr8(near_at(ship_type(slot), off), v); }

void PilotDesk::set_type(uint16_t obj, uint8_t type) { ds_wr8(near_at(obj, TG_TYPE), type); }
void PilotDesk::set_pilot(uint16_t plane, uint8_t pilot_slot) { ds_wr8(near_at(plane, TG_PILOT), pilot_slot); }

// Each call plants a fresh list and state and repoints the plane, so two planes never share rounds
// through this method.
void PilotDesk::give_guns(uint16_t plane, uint16_t flags, uint16_t bullet, int16_t rounds_a, int16_t rounds_b) {
  // u16 count, u16 flags, one 20-byte record (bullet type first).
  std::vector<uint8_t> list(4 + 20, 0);
  le16(list, 0, 1);
  le16(list, 2, flags);
  le16(list, 4, bullet);
  // Two 12-byte gun-state entries, rounds first.
  std::vector<uint8_t> state(24, 0);
  // Entry 0 starts at byte 0 and entry 1 at byte 12; the bytes after each rounds word stay zero.
  le16(state, 0, static_cast<uint16_t>(rounds_a));
  le16(state, 12, static_cast<uint16_t>(rounds_b));
  ds_wr16(near_at(plane, TG_GUN_LIST), f_.plant(list));
  ds_wr16(near_at(plane, TG_GUN_STATE), f_.plant(state));
}

void put_state(uint16_t obj, uint16_t desc) { ds_wr16(near_at(obj, TG_BRAIN), desc); }
uint16_t state_of(uint16_t obj) { return ds_rd16(near_at(obj, TG_BRAIN)); }
void put8(uint16_t obj, uint16_t off, uint8_t v) { ds_wr8(near_at(obj, off), v); }
// The wide parameter takes signed and unsigned values alike and keeps the low 16 bits: 40000 is
// stored as 0x9C40, which get16 reads back as -25536.
void put16(uint16_t obj, uint16_t off, int32_t v) { ds_wr16(near_at(obj, off), static_cast<uint16_t>(v)); }
void put32(uint16_t obj, uint16_t off, int64_t v) { ds_wr32(near_at(obj, off), static_cast<uint32_t>(v)); }
int16_t get16(uint16_t obj, uint16_t off) { return static_cast<int16_t>(ds_rd16(near_at(obj, off))); }
int32_t get32(uint16_t obj, uint16_t off) { return static_cast<int32_t>(ds_rd32(near_at(obj, off))); }

void plant_target_tables(SynthFlight& f, const TargetTables& t) {
  constexpr uint16_t WINDOW_PTR = 0x1644, ANGLES_T = 0x1622, ANGLES_V = 0x1628, CLASS = 0x1634, PLAYER = 0x163E;
  std::vector<uint8_t> w(6, 0);
  // The window is reached through a pointer and so is planted, unlike the angles and factors
  // below, which are written directly at their fixed places.
  for (size_t i = 0; i < 3; ++i) le16(w, 2 * i, static_cast<uint16_t>(t.window[i]));
  ds_wr16(WINDOW_PTR, f.plant(w));
  for (uint16_t i = 0; i < 3; ++i) {
    ds_wr16(near_at(ANGLES_T, 2u * i), static_cast<uint16_t>(t.angles_t[i]));
    ds_wr16(near_at(ANGLES_V, 2u * i), static_cast<uint16_t>(t.angles_v[i]));
    ds_wr16(near_at(PLAYER, 2u * i), static_cast<uint16_t>(t.player_factors[i]));
  }
  for (uint16_t i = 0; i < 5; ++i) ds_wr16(near_at(CLASS, 2u * i), static_cast<uint16_t>(t.class_factors[i]));
  constexpr uint16_t PLAYER_PLANE = 0x3B09, PLAYER_FLIGHT = 0x3B07, MISSION_KIND = 0x477C, ORDERS = 0x5BD4;
  constexpr uint16_t HELP_SENT = 0x57EA, SHIP_GROUPS = 0x4765, REALISM_AI = 0x42D2, BEST_OFFER = 0x5814;
  // These words are cleared explicitly, so values left by an earlier setup do not leak into the
  // plain mission.
  for (uint16_t v : {PLAYER_PLANE, PLAYER_FLIGHT, ORDERS, HELP_SENT, SHIP_GROUPS}) ds_wr16(v, 0);
  ds_wr8(MISSION_KIND, 0);
  ds_wr8(REALISM_AI, 0);
  for (uint16_t i = 0; i < 12; ++i) ds_wr8(near_at(BEST_OFFER, i), 0);
}

// The count is read as signed, so zero or a negative count skips the loop and gives -1. If a plane
// is listed twice, the first index wins.
int plane_index(uint16_t plane) {
  constexpr uint16_t PLANE_LIST = 0x475B, PLANE_COUNT = 0x4776;
  const uint16_t list = ds_rd16(PLANE_LIST);
  for (int i = 0; i < static_cast<int16_t>(ds_rd16(PLANE_COUNT)); ++i)
    if (ds_rd16(near_at(list, 2u * static_cast<uint32_t>(i))) == plane) return i;
  return -1;
}

// Throws before writing when `seen` is not listed. Index 10 gives byte 195 + 1 = 196 and mask 1 <<
// 2 = 4; the OR keeps planes spotted earlier.
void spot(uint16_t plane, uint16_t seen) {
  constexpr uint16_t SPOTTED = 195;
  const int i = plane_index(seen);
  if (i < 0) throw std::logic_error("spot: not in plane_list");
  const uint16_t byte = near_at(plane, SPOTTED + static_cast<uint32_t>(i / 8));
  ds_wr8(byte, static_cast<uint8_t>(ds_rd8(byte) | (1u << (i % 8))));
}

// A second call repoints `places` and replaces the count, so offsets from the first call no longer
// belong to the current set.
uint16_t plant_places(SynthFlight& f, int n) {
  constexpr uint16_t PLACE_COUNT = 0x476E;
  const uint16_t first = f.plant(std::vector<uint8_t>(32 * static_cast<size_t>(n), 0));
  ds_wr16(f.var(G_places), first);
  ds_wr16(PLACE_COUNT, static_cast<uint16_t>(n));
  return first;
}

}  // namespace kit
