// Kit for spotting and the attack notice: a BrainWorld whose planes carry
// what sight needs, each plane with a pilot profile and an aircraft
// record of its own (eyesight, look factor, notice chance, rear watch,
// glare threshold; AI class and two blind zones), its sequence number,
// an orientation block on its own angles and a shape of the planted
// radius; the plane-flight counts, the visibility table, the sun, the
// player and the simulation generator seeded from the kit's seeds.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "kit/kit_brains.h"
#include "kit/kit_synth.h"

namespace kit {

struct SightPilot {
  int16_t eyesight = 1024;     // +0
  int16_t look = 1024;         // +2
  int16_t notice = 0;          // +4, in 1024
  int16_t notice_near = 0;     // +30
  uint8_t rear_watch = 0;      // +65
  int16_t glare = 0x7FFF;      // +72: never dazzled
};

struct BlindZone {
  int16_t pitch_a = 0, pitch_b = 0, heading_lo = 0, heading_hi = 0;
};

struct SightAircraft {
  uint8_t ai_class = 0;        // +56
  BlindZone zone1{}, zone2{};  // +91, +99
};

class SpotWorld {
 public:
  // Only plane flights; every plane's shape has radius, visibility 1024
  // for every weather kind, the sun down, no player. The planes' state
  // (the world's idle state) carries flag bit 4, with which an alert of
  // the flight leaves it alone: spotting is observed on the spotted sets
  // and the radio, apart from target choice.
  SpotWorld(SynthFlight& f, const std::vector<FlightPlan>& plans, int16_t radius = 0);
  BrainWorld& world() { return w_; }
  uint16_t flight(int i) const { return w_.flight(i); }
  uint16_t member(int f, int i) const { return w_.member(f, i); }
  // The planes in plane-list order.
  const std::vector<uint16_t>& planes() const { return planes_; }

  void set_pilot(uint16_t plane, const SightPilot& p);
  void set_aircraft(uint16_t plane, const SightAircraft& a);
  // The plane becomes the player's (its pilot slot the player's).
  void set_player(uint16_t plane);
  // Position and heading (pitch and roll 0); the matrices go stale.
  static void place(uint16_t plane, int32_t x, int32_t y, int32_t alt = 1000, uint16_t heading = 0);
  // Pitch, roll and heading of the plane.
  static void turn(uint16_t plane, uint16_t pitch, uint16_t roll, uint16_t heading);
  // The mission's weather kind and its visibility factor.
  void set_weather(int8_t kind, int16_t factor);
  // The sun up with the given direction of the sky (before the >> 4), or down.
  void set_sun(bool up, std::array<int16_t, 3> dir = {});
  void set_sim_time(uint32_t t);

  // Spotted sets as bit masks over plane-list indexes.
  static uint64_t spotted(uint16_t plane);
  static void set_spotted(uint16_t plane, uint64_t bits);
  uint64_t bit(uint16_t plane) const;
  // The in-use element records' members, in record order.
  static std::vector<std::vector<uint16_t>> elements();
  // Record i's three look countdowns.
  static std::array<int16_t, 3> countdowns(int i);
  static void set_countdowns(int i, std::array<int16_t, 3> c);

 private:
  BrainWorld w_;
  std::vector<uint16_t> planes_;
  std::vector<uint16_t> pilots_;
  std::vector<uint16_t> aircraft_;
  uint16_t index_ = 0;
};

}  // namespace kit
