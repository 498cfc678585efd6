// The spotting kit: sight data on a BrainWorld.
#include "kit/kit_spotting.h"

#include "kit/kit_bytes.h"

#include <stdexcept>

#include "core/mem.h"
#include "dos/kv_memory.h"
#include "kit/kit_mz.h"
#include "sim/game_rng.h"

namespace kit {

namespace {

// Offsets as the records' definitions give them.
constexpr uint16_t SP_SHAPE = 2, SP_ANGLES = 16, SP_HEADING = 20, SP_TYPE = 25, SP_ORIENT = 32, SP_PILOT = 187, SP_SEQ = 201, SP_SPOTTED = 195;
constexpr uint16_t SP_OR_FLAGS = 38, SP_OR_ANGLES = 40;
constexpr uint16_t SP_F_FLAGS58 = 58;
constexpr uint16_t SP_STATE_FLAGS = 6, SP_IGNORES_ALERTS = 0x0010;
// The word at SP_PLANE_LIST is the near address of the list, not its first entry.
constexpr uint16_t SP_PLANE_LIST = 0x475B, SP_PLANE_COUNT = 0x4776, SP_PLANE_FLIGHTS = 0x4763, SP_SHIP_GROUPS = 0x4765;
constexpr uint16_t SP_PLAYER = 0x3B09, SP_PILOT_INDEX = 0x55CE, SP_AIRCRAFT_SLOT = 0x54BC, SP_AIRCRAFT_RECS = 0x55D2;
constexpr uint16_t SP_VISIBILITY = 0x0858, SP_WEATHER = 0x477A, SP_SIM_TIME = 0x4086;
constexpr uint16_t SP_SKY_SUN_HOUR = 0x1120, SP_SKY_SUNSET = 0x113A, SP_SKY_SUNRISE = 0x1142, SP_SKY_SUN_DIR = 0x51BE;
constexpr uint16_t SP_ATTR_RADIUS = 0x370C, SP_ATTR_ON = 0x3710, SP_DIR_COUNT = 0x647E;
constexpr uint16_t SP_ELEMENTS = 0x47E2, SP_ELEMENT_COUNT = 0x47E0;
// The character's code, 44, lies below SP_FIRST_SLOT, so the player's slot cannot meet a plane's
// own.
constexpr uint8_t SP_PLAYER_SLOT = ',';
constexpr uint16_t SP_PROFILE_BYTES = 112, SP_AIRCRAFT_BYTES = 131, SP_PILOT_SLOTS = 194;
// With at most 48 planes the slots used are 100 to 147, inside the 194 of the index.
constexpr uint8_t SP_FIRST_SLOT = 100;


// Elements are 16 bytes each behind a far base pointer, so element 3 is at base + 48. The index is
// a raw slot and is not checked against the element count.
far_ptr element(int i) {
  const far_ptr b = ds_rd32(SP_ELEMENTS);
  return make_far(far_seg(b), static_cast<uint16_t>(far_off(b) + 16 * i));
}
far_ptr far_at(far_ptr p, uint16_t off) { return make_far(far_seg(p), static_cast<uint16_t>(far_off(p) + off)); }

}  // namespace

// w_ is built before the body runs, so the plane list that the body reads is the one made from
// these plans.
SpotWorld::SpotWorld(SynthFlight& f, const std::vector<FlightPlan>& plans, int16_t radius) : w_(f, plans) {
  for (const FlightPlan& p : plans)
    if (p.kind != 0) throw std::invalid_argument("SpotWorld: plane flights only");
  const uint16_t list = ds_rd16(SP_PLANE_LIST);
  const auto n = static_cast<int>(ds_rd16(SP_PLANE_COUNT));
  // The spotted set is 6 bytes with one bit per plane, which gives room for 48.
  if (n > 48) throw std::invalid_argument("SpotWorld: at most 48 planes");
  std::vector<uint8_t> index(2 * SP_PILOT_SLOTS, 0), recs(2 * 64, 0);
  for (int i = 0; i < n; ++i) {
    const uint16_t p = ds_rd16(near_at(list, 2u * static_cast<uint32_t>(i)));
    planes_.push_back(p);
    // Ties plane i to a pilot and an aircraft record of its own. Plane 2 gets sequence number 2,
    // pilot slot 102 and type 3, and the slot byte for type 3 holds 2, which selects the third
    // aircraft record.
    ds_wr8(near_at(p, SP_SEQ), static_cast<uint8_t>(i));
    ds_wr8(near_at(p, SP_PILOT), static_cast<uint8_t>(SP_FIRST_SLOT + i));
    ds_wr8(near_at(p, SP_TYPE), static_cast<uint8_t>(i + 1));
    ds_wr8(static_cast<uint16_t>(SP_AIRCRAFT_SLOT + i + 1), static_cast<uint8_t>(i));
    ds_wr16(near_at(p, SP_SHAPE), 0);
    // The orientation record points at the plane's own angles, so turn() needs to write them in
    // one place only.
    ds_wr16(near_at(ds_rd16(near_at(p, SP_ORIENT)), SP_OR_ANGLES), near_at(p, SP_ANGLES));
    pilots_.push_back(f.plant(std::vector<uint8_t>(SP_PROFILE_BYTES, 0)));
    aircraft_.push_back(f.plant(std::vector<uint8_t>(SP_AIRCRAFT_BYTES, 0)));
    put16(index, 2u * (SP_FIRST_SLOT + static_cast<size_t>(i)), pilots_.back());
    put16(recs, 2u * static_cast<size_t>(i), aircraft_.back());
    // set_pilot finds the profile through planes_ and pilots_, so both must already hold this
    // plane.
    set_pilot(p, {});
    place(p, 0, 0);
  }
  // Planted after the loop, when the entries are complete. The address is kept because set_player
  // changes an entry of the planted table later.
  index_ = f.plant(index);
  ds_wr16(SP_PILOT_INDEX, index_);
  ds_wr16(SP_AIRCRAFT_RECS, f.plant(recs));
  ds_wr16(SP_PLANE_FLIGHTS, static_cast<uint16_t>(plans.size()));
  ds_wr16(SP_SHIP_GROUPS, 0);
  for (size_t i = 0; i < plans.size(); ++i) ds_wr8(near_at(w_.flight(static_cast<int>(i)), SP_F_FLAGS58), 0);
  // One shape of the given radius, through the attribute cache.
  const far_ptr radii = mem_far_new(2, 0);
  if (radii == 0) throw std::runtime_error("SpotWorld: no DOS memory");
  // Every plane was given shape 0 above, so this one radius serves them all.
  far_wr16(radii, static_cast<uint16_t>(radius));
  ds_wr32(SP_ATTR_RADIUS, radii);
  ds_wr16(SP_DIR_COUNT, 1);
  ds_wr8(SP_ATTR_ON, 1);
  for (int8_t k = 0; k < 4; ++k) set_weather(k, 1024);
  // set_weather also selects the kind it sets, so the loop ends with kind 3 current; this call
  // goes back to kind 0.
  set_weather(0, 1024);
  set_sun(false);
  set_sim_time(0);
  ds_wr16(SP_PLAYER, 0);
  ds_wr16(near_at(w_.idle(), SP_STATE_FLAGS), SP_IGNORES_ALERTS);
  plant_rng_seeds();
  kv_rng_seed(KV_RNG_SIM);
}

void SpotWorld::set_pilot(uint16_t plane, const SightPilot& p) {
  uint16_t prof = 0;
  // Planes are known by their near address, and the parallel vectors give the profile. Zero stands
  // for no match, so an address outside the list throws before anything is written.
  for (size_t i = 0; i < planes_.size(); ++i)
    if (planes_[i] == plane) prof = pilots_[i];
  if (prof == 0) throw std::invalid_argument("SpotWorld: not a plane of the list");
  ds_wr16(near_at(prof, 0), static_cast<uint16_t>(p.eyesight));
  ds_wr16(near_at(prof, 2), static_cast<uint16_t>(p.look));
  ds_wr16(near_at(prof, 4), static_cast<uint16_t>(p.notice));
  ds_wr16(near_at(prof, 30), static_cast<uint16_t>(p.notice_near));
  ds_wr8(near_at(prof, 65), p.rear_watch);
  ds_wr16(near_at(prof, 72), static_cast<uint16_t>(p.glare));
}

void SpotWorld::set_aircraft(uint16_t plane, const SightAircraft& a) {
  uint16_t rec = 0;
  for (size_t i = 0; i < planes_.size(); ++i)
    if (planes_[i] == plane) rec = aircraft_[i];
  if (rec == 0) throw std::invalid_argument("SpotWorld: not a plane of the list");
  ds_wr8(near_at(rec, 56), a.ai_class);
  const BlindZone* z[2] = {&a.zone1, &a.zone2};
  for (uint16_t k = 0; k < 2; ++k) {
    // Each zone is four words: the first starts at byte 91, the second at 99 and ends at 106,
    // inside the 131-byte record.
    const uint16_t b = near_at(rec, 91u + 8u * k);
    ds_wr16(b, static_cast<uint16_t>(z[k]->pitch_a));
    ds_wr16(near_at(b, 2), static_cast<uint16_t>(z[k]->pitch_b));
    ds_wr16(near_at(b, 4), static_cast<uint16_t>(z[k]->heading_lo));
    ds_wr16(near_at(b, 6), static_cast<uint16_t>(z[k]->heading_hi));
  }
}

void SpotWorld::set_player(uint16_t plane) {
  // The player's slot points at the plane's own profile instead of a copy, so a later set_pilot on
  // this plane changes the player's sight too.
  for (size_t i = 0; i < planes_.size(); ++i)
    if (planes_[i] == plane) ds_wr16(near_at(index_, 2u * SP_PLAYER_SLOT), pilots_[i]);
  ds_wr8(near_at(plane, SP_PILOT), SP_PLAYER_SLOT);
  ds_wr16(SP_PLAYER, plane);
}

void SpotWorld::place(uint16_t plane, int32_t x, int32_t y, int32_t alt, uint16_t heading) {
  BrainWorld::place(plane, x, y, alt);
  // Placing also levels the plane: pitch and roll go to 0, so a test that wants another attitude
  // must call turn after place.
  turn(plane, 0, 0, heading);
}

// Pitch and roll are the words at 16 and 18, the heading stands apart at 20. The flags byte of the
// orientation record is cleared with every change of the angles.
void SpotWorld::turn(uint16_t plane, uint16_t pitch, uint16_t roll, uint16_t heading) {
  ds_wr16(near_at(plane, SP_ANGLES), pitch);
  ds_wr16(near_at(plane, SP_ANGLES + 2), roll);
  ds_wr16(near_at(plane, SP_HEADING), heading);
  ds_wr8(near_at(ds_rd16(near_at(plane, SP_ORIENT)), SP_OR_FLAGS), 0);
}

// Sets the factor and makes this kind the current weather as well. The factors are words, so kind
// 3 is at 0858h + 6 = 085Eh.
void SpotWorld::set_weather(int8_t kind, int16_t factor) {
  ds_wr8(SP_WEATHER, static_cast<uint8_t>(kind));
  ds_wr16(static_cast<uint16_t>(SP_VISIBILITY + 2 * kind), static_cast<uint16_t>(factor));
}

void SpotWorld::set_sun(bool up, std::array<int16_t, 3> dir) {
  // Up: the sun's hour angle inside the day window (above sunset - 2048,
  // at most sunrise + 2048); down: at sunset - 2048.
  ds_wr16(SP_SKY_SUN_HOUR, 0x1000);
  ds_wr16(SP_SKY_SUNRISE, 0x1000);
  // Only sunset moves. Up, the hour 1000h is above 1000h - 800h = 800h and below 1800h; down, the
  // limit is 1800h - 800h = 1000h, which the hour equals but does not exceed.
  ds_wr16(SP_SKY_SUNSET, up ? 0x1000 : 0x1800);
  for (uint16_t k = 0; k < 3; ++k) ds_wr16(near_at(SP_SKY_SUN_DIR, 2u * k), static_cast<uint16_t>(dir[k]));
}

void SpotWorld::set_sim_time(uint32_t t) { ds_wr32(SP_SIM_TIME, t); }

uint64_t SpotWorld::spotted(uint16_t plane) {
  uint64_t b = 0;
  // Byte k holds planes 8k to 8k + 7, lowest bit first: plane 10 is bit 2 of byte 1.
  for (uint16_t k = 0; k < 6; ++k) b |= uint64_t{ds_rd8(near_at(plane, SP_SPOTTED + k))} << (8 * k);
  return b;
}

void SpotWorld::set_spotted(uint16_t plane, uint64_t bits) {
  // Bits 48 and up have no byte in the record and are dropped.
  for (uint16_t k = 0; k < 6; ++k) ds_wr8(near_at(plane, SP_SPOTTED + k), static_cast<uint8_t>(bits >> (8 * k)));
}

uint64_t SpotWorld::bit(uint16_t plane) const {
  // The position in planes_ is also the sequence number the constructor wrote, so this bit matches
  // the layout that spotted() returns.
  for (size_t i = 0; i < planes_.size(); ++i)
    if (planes_[i] == plane) return uint64_t{1} << i;
  throw std::invalid_argument("SpotWorld: not a plane of the list");
}

std::vector<std::vector<uint16_t>> SpotWorld::elements() {
  std::vector<std::vector<uint16_t>> r;
  // Read as signed, so a negative count gives an empty result.
  const auto n = static_cast<int16_t>(ds_rd16(SP_ELEMENT_COUNT));
  for (int i = 0; i < n; ++i) {
    const far_ptr e = element(i);
    // Elements whose first byte is 0 are left out, so a position in the result can differ from the
    // slot index that countdowns() takes.
    if (far_rd8(e) == 0) continue;
    std::vector<uint16_t> m;
    // Byte 1 is the member count and the members are words from byte 2 on; four fit before the
    // countdowns at byte 10.
    for (uint16_t k = 0; k < far_rd8(far_at(e, 1)); ++k) m.push_back(far_rd16(far_at(e, static_cast<uint16_t>(2 + 2 * k))));
    r.push_back(m);
  }
  return r;
}

std::array<int16_t, 3> SpotWorld::countdowns(int i) {
  const far_ptr e = element(i);
  // The three words at 10, 12 and 14 fill the element to its end at 16.
  return {static_cast<int16_t>(far_rd16(far_at(e, 10))), static_cast<int16_t>(far_rd16(far_at(e, 12))),
          static_cast<int16_t>(far_rd16(far_at(e, 14)))};
}

void SpotWorld::set_countdowns(int i, std::array<int16_t, 3> c) {
  const far_ptr e = element(i);
  for (uint16_t k = 0; k < 3; ++k) far_wr16(far_at(e, static_cast<uint16_t>(10 + 2 * k)), static_cast<uint16_t>(c[k]));
}

}  // namespace kit
