// Kit for the mission goals and the scoring: a world of flights, planes,
// ships and places planted on SynthFlight with the fields that goals,
// crediting and outcomes read (side, position, pitch, status bytes +26..+31,
// pilot slot, pair partner, damage word, hit timers; flight kind, task,
// members, targets, home, flags; place kind, nation, flags), the player's
// plane and flight, the side table 00C0h, the aircraft and ship type tables
// with their slots, the pilot profiles, and the four side lists laid out as
// the results module builds them. Also per-argument answers for the flight
// program's seam recorder.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kit/kit_seam.h"
#include "kit/kit_synth.h"

namespace kit {

// A plane or ship. status[i] is the object's byte +26+i.
struct GoalObj {
  uint8_t side = 0;
  int32_t x = 0, y = 0, alt = 0;
  int16_t pitch = 0;
  uint8_t type = 0;
  std::array<uint8_t, 6> status{};
  uint8_t pilot = 0;      // planes: +187
  uint16_t partner = 0;   // planes: +221
  int16_t w148 = 0;       // planes: +148
  int16_t damage = 0;     // the first word of its damage state
};

struct GoalFlightDef {
  uint8_t kind = 0;        // 0 planes, 1 ship group
  uint8_t task = 0;        // 0..6
  uint8_t side = 0;        // +66
  uint8_t flags59 = 0;
  uint8_t target_kind = 4; // +67: 0 flights, 1 place, 2 ships, 3 objects, above 3 none
};

struct GoalPlace {
  uint8_t kind = 0;  // 0Dh: not a goal place
  uint8_t nation = 0;
  uint8_t flags = 0;  // +30
  int32_t x = 0, y = 0, alt = 0;
};

// Room of the builder's arrays (a test that needs more asks for a bigger
// heap in its FlightSpec, SYNTH_BUSY_HEAP_AT, and passes larger numbers).
struct GoalRoom {
  int flights = 12, places = 12, planes = 24, ships = 12, members = 8;
};

class GoalWorld {
 public:
  explicit GoalWorld(SynthFlight& f, const GoalRoom& room = {});

  // A flight appended to `flights` (4753h, count 476Bh); its index order
  // is its array order.
  uint16_t flight(const GoalFlightDef& d);
  // A plane (264 bytes) appended to the flight's members and to the plane
  // list 475Bh; its flight word +52 names the flight.
  uint16_t plane(uint16_t flight, const GoalObj& o);
  // A ship (136 bytes) appended to the flight's members and to ship_list.
  uint16_t ship(uint16_t flight, const GoalObj& o);
  // A place appended to `places` (4755h, count 476Eh).
  uint16_t place(const GoalPlace& p);

  // The flight's target kind and targets (at most 3, +14/+16).
  static void targets(uint16_t flight, uint8_t kind, const std::vector<uint16_t>& list);
  // The flight's home: +3 kind (0 a place, else a carrier), +4 the base.
  static void home(uint16_t flight, uint8_t kind, uint16_t base);
  static void position(uint16_t obj, int32_t x, int32_t y, int32_t alt);
  static void set_status(uint16_t obj, int byte, uint8_t bits);    // byte 26..31
  static void clear_status(uint16_t obj, int byte, uint8_t bits);
  static uint8_t status(uint16_t obj, int byte);
  static void damage(uint16_t obj, int16_t word);
  // The plane's flight-model data (+100's word +2): engine count +144 and
  // gear height +152, for the tests that ask whether it is airborne.
  void flight_model(uint16_t plane, int16_t engines, int16_t gear_height);

  // The player's plane (3B09h) and its flight (3B07h); the plane's pilot
  // slot becomes the player's ','.
  void player(uint16_t plane);

  // nation_side[nation] at 00C0h.
  static void nation_side(uint8_t nation, uint8_t side);
  // The aircraft type's slot (54BCh) and record (table 55D2h): kill
  // value +125 and name text at +10 (in the data segment).
  void aircraft_type(uint8_t type, uint8_t slot, uint16_t kill_value, const std::string& name = "");
  // The ship type's slot (555Bh) and record (table 55D0h): class +108,
  // value +152.
  void ship_type(uint8_t type, uint8_t slot, uint8_t cls, int16_t value);
  // The pilot profile of a slot (table at 55CEh): byte +65 and the name at +88.
  void pilot_profile(uint8_t slot, uint8_t b65, const std::string& name = "");
  uint16_t aircraft_rec(uint8_t slot) const;
  uint16_t ship_rec(uint8_t slot) const;
  uint16_t profile(uint8_t slot) const;

  // The four side lists and counts (5CCAh..5CD9h) from the plane and ship
  // lists, as the results module lays them out: one block of (planes +
  // ships) words, side-0 planes then side-0 ships from its front, the
  // other sides' planes then ships from its back downwards; an empty
  // list's pointer is 0.
  void side_lists();

  // The autopilot's lists from the world so far: the object list 475Dh
  // (planes, then ships; 4772h further entries 0), the flight pointer
  // list 4751h (every flight) and the second list 474Fh (count 4763h, the
  // plane flights).
  void object_lists();
  // An orientation block (42 bytes) on the object, naming its angles.
  static void orient(SynthFlight& f, uint16_t obj);
  // Flight fields the skip reads: +48 distance a frame, +22 cursor words
  // are left to the caller; this sets the speed.
  static void speed(uint16_t flight, int16_t per_frame);

  const std::vector<uint16_t>& planes() const { return planes_; }
  const std::vector<uint16_t>& ships() const { return ships_; }
  const std::vector<uint16_t>& flights() const { return flights_; }
  const std::vector<uint16_t>& places() const { return places_; }
  static std::vector<uint16_t> members(uint16_t flight);

  GoalWorld(const GoalWorld&) = delete;
  GoalWorld& operator=(const GoalWorld&) = delete;

 private:
  uint16_t object(uint16_t flight, const GoalObj& o, bool ship);
  SynthFlight& f_;
  GoalRoom room_;
  uint16_t flight_array_ = 0, place_array_ = 0, plane_list_ = 0, ship_list_ = 0;
  uint16_t aircraft_recs_ = 0, ship_recs_ = 0, blank_rec_ = 0, profiles_ = 0;
  std::vector<uint16_t> flights_, places_, planes_, ships_;
};

// Answers of a seam routine chosen by its arguments: at each call the
// recorder's answer becomes fn(arguments as logged).
void answer_by_args(SeamRecorder& rec, const std::string& name,
                    std::function<int64_t(const std::vector<int64_t>& args)> fn);
// The same by the first argument's membership: 1 for the listed words, 0 else.
void answer_for(SeamRecorder& rec, const std::string& name, const std::vector<uint16_t>& yes);

// The goals' queries answered from the world as the rules define them, for
// tests that set only what they vary: plane_is_down by +26 bit 0 or 6;
// has_ordnance, rockets_left and torpedo_loaded 0 (armed then rests on
// +27 bit 7); can_reach_home 1; place_damage_ratio 0; plane_in_trouble 0;
// wp_current_pos 1; slider_value 1.
void goal_seam_defaults(SeamRecorder& rec);

}  // namespace kit
