// Kit for the gunnery: a world of planes with orientation blocks, gun
// lists and gun state, pilot profiles and aircraft records of chosen AI
// classes, in the plane list and the side lists; a bullet type and an
// ordnance pool for the shots; flights of planes; and the next draws of
// the simulation's random generator planted from the generator's
// definition.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit_guns.h"
#include "kit/kit_synth.h"

namespace kit {

struct Gunner {
  uint8_t side = 0;
  uint8_t ai_class = 0;               // aircraft record +56
  uint8_t pilot = 1;                  // pilot slot
  std::array<int32_t, 3> pos = {0, 0, 1000};
  std::array<int16_t, 3> angles = {}; // pitch, roll, heading
  std::array<int16_t, 3> vel = {};    // +112: world displacement per nominal frame
  std::string guns = {};              // a gun_list_file; empty: a list without entries
  int16_t shift = 0;                  // rounds << shift into the gun state
};

// Bullet type 0 of the given muzzle speed (refire 1, one round a shot), an
// ordnance pool of 64 items, gun sounds recorded, aircraft types 1 + c of
// AI class c (c = 0..3) in slot c, a zeroed pilot profile for every slot,
// empty plane and side lists (room 32 each), no player, mission kind 0,
// the simulation time at 100000.
class GunneryWorld {
 public:
  explicit GunneryWorld(SynthFlight& f, int16_t speed = 1000);
  // A new plane as described, last in the plane list and in its side's list.
  uint16_t plane(const Gunner& g);
  // The plane becomes the player's (its pilot slot ',').
  void make_player(uint16_t plane);
  // The profile of a pilot slot: gun accuracy (+8), least rating (+18),
  // hit tolerance (+80).
  void pilot(uint8_t slot, int16_t accuracy, int16_t least, int16_t tolerance = 0);
  // A plane flight of these members (in order); their +52 names it.
  uint16_t flight(const std::vector<uint16_t>& members);
  // Items alive in the ordnance pool.
  int bullets() const;
  // The simulation time moves on (guns may fire again).
  void later(uint32_t dt);

 private:
  SynthFlight& f_;
  GunSoundRecorder sounds_;
  uint16_t planes_ = 0, side0_ = 0, side1_ = 0, pilots_ = 0;
};

// The simulation generator's next draws become values (at most 25), in
// order: its lag table is planted so that each sum it forms is the value.
void plant_rng_draws(const std::vector<uint16_t>& values);

}  // namespace kit
