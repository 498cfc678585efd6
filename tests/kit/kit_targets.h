// Kit for the computer pilots' target choice and its predicates: the
// per-type and per-pilot records that planes and ships of a BrainWorld
// read (aircraft records by slot, pilot profiles by pilot slot, ship type
// records by slot), the planes' gun lists and gun state, and small
// setters for the plane fields those routines test. Every record is
// written from its layout alone.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "kit/kit_synth.h"

namespace kit {

// Planted tables: aircraft slot s is type s, its 131-byte record at
// aircraft(s); pilot slot p (p < pilots) has its own 112-byte profile,
// every other pilot slot shares profile 0; ship slot s is ship type s.
class PilotDesk {
 public:
  explicit PilotDesk(SynthFlight& f, int aircraft_slots = 6, int pilots = 6, int ship_slots = 4);
  uint16_t aircraft(int slot) const { return aircraft_.at(static_cast<size_t>(slot)); }
  uint16_t pilot(int slot) const { return pilots_.at(static_cast<size_t>(slot)); }
  uint16_t ship_type(int slot) const { return ships_.at(static_cast<size_t>(slot)); }
  // Record fields by offset.
  void aircraft_u8(int slot, uint16_t off, uint8_t v) const;
  void pilot_i16(int slot, uint16_t off, int16_t v) const;
  void ship_u8(int slot, uint16_t off, uint8_t v) const;
  // The object's type byte +25 (and, for planes, its pilot slot +187).
  static void set_type(uint16_t obj, uint8_t type);
  static void set_pilot(uint16_t plane, uint8_t pilot_slot);

  // A gun list (count 1, the flags, one record whose first word is the
  // bullet type) and a two-entry gun state with the stations' rounds,
  // planted and hooked to the plane's +94 and +96.
  void give_guns(uint16_t plane, uint16_t flags, uint16_t bullet, int16_t rounds_a, int16_t rounds_b);

 private:
  SynthFlight& f_;
  std::vector<uint16_t> aircraft_, pilots_, ships_;
};

// The plane's brain state word (no entry: timer, scratch and flags stay).
void put_state(uint16_t obj, uint16_t desc);
uint16_t state_of(uint16_t obj);
// Plane fields by offset, little-endian.
void put8(uint16_t obj, uint16_t off, uint8_t v);
void put16(uint16_t obj, uint16_t off, int32_t v);
void put32(uint16_t obj, uint16_t off, int64_t v);
int16_t get16(uint16_t obj, uint16_t off);
int32_t get32(uint16_t obj, uint16_t off);

// Target choice's tables of the flight program: the fight window
// (nearest, best, farthest) planted with its pointer at DGROUP 1644h, the
// threat-score angles (1622h, 1628h: pitch, roll, heading), the class
// factors (1634h) and the factors against the player by realism (163Eh);
// and the variables target choice reads set to a plain mission: no
// player's plane or flight, mission kind 0, no orders in force, no help
// call sent, no ship groups, realism byte 0, the best offer cleared.
struct TargetTables {
  std::array<int16_t, 3> window{1000, 3000, 9000};
  std::array<int16_t, 3> angles_t{};
  std::array<int16_t, 3> angles_v{};
  std::array<int16_t, 5> class_factors{0, 512, 1024, 1536, 2048};
  std::array<int16_t, 3> player_factors{1024, 1024, 1024};
};
void plant_target_tables(SynthFlight& f, const TargetTables& t = {});

// The plane's index in plane_list; -1 when absent.
int plane_index(uint16_t plane);
// Adds plane_list entry `seen` to the spotted set of `plane` (+195, bit i
// in byte i / 8).
void spot(uint16_t plane, uint16_t seen);

// Places: n zeroed 32-byte records as `places` with their count; returns
// the first. place_at(first, i) is record i.
uint16_t plant_places(SynthFlight& f, int n);
inline uint16_t place_at(uint16_t first, int i) { return static_cast<uint16_t>(first + 32 * i); }

}  // namespace kit
