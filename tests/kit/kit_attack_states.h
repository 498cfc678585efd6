// Kit for the computer pilots' attack states: the flight program's attack
// constants (1466h..1494h), the seven attack descriptors and `climb`
// planted without handlers, and a flown plane of the flight model's kit
// with a ship and a place to attack, entered into an attack state with its
// scratch as the attack planning fills it.
#pragma once

#include <array>
#include <cstdint>

#include "kit/kit_fmd.h"
#include "kit/kit_synth.h"

namespace kit {

// The constants: pairs hold the ships' value first, the places' second;
// the torpedo-run speed and altitude are by the plane's side (0, 1).
struct AttackConsts {
  int16_t glide_pitch = 1000, low_pitch = 500;
  std::array<int16_t, 2> strafe_height{100, 50};
  std::array<int16_t, 2> runin_end{12000, 10000};
  std::array<int16_t, 2> rocket_range{6000, 5000};
  std::array<int16_t, 2> gun_range{4000, 3000};
  std::array<int16_t, 2> rocket_pitch{600, 500};
  std::array<int16_t, 2> gun_pitch{800, 700};
  std::array<int16_t, 2> run_end{1500, 1200};
  std::array<int16_t, 2> torp_speed{350, 360};
  std::array<int16_t, 2> torp_alt{150, 200};
  std::array<int16_t, 2> dive_alt{12000, 10000};
  std::array<int16_t, 2> dive_release{3000, 2500};
};
void plant_attack_consts(const AttackConsts& c = {});

// The seven attack descriptors (14A5h..151Dh, scratch 20 bytes, no
// handlers, no flags), their near-pointer list at 1531h, and `climb`.
void plant_attack_states();

// A plane of the flight model's kit (pilot slot 3, type 0: cruise throttle
// 200, no aim jitter) at (0, 0, alt) heading 0 (+y), in a flight of task
// kind 0, with a 24-byte brain scratch block (the largest registered size
// 20), a gun list without guns; a ship of type 0 (deck height `deck`,
// speed 0) and one place, both at the origin; the constants of
// plant_attack_consts and the descriptors of plant_attack_states; the
// simulation generator seeded; engine sounds recorded.
class AttackFlight {
 public:
  static constexpr int16_t DECK = 60;
  explicit AttackFlight(int32_t alt = 5000, const AttackConsts& c = {});
  SynthFlight& f() { return f_; }
  uint16_t plane() const { return plane_; }
  uint16_t ship() const { return ship_; }
  uint16_t place() const { return place_; }
  uint16_t scratch() const;
  uint16_t state() const;
  // Enters `state` against the ship (ship true) or the place with the
  // scratch's ship flag, target and torpedo side; then the phase.
  uint16_t attack(uint16_t state, bool ship, int16_t phase = 0, int16_t side = 0);
  int16_t phase() const;
  // The plane's position and heading (pitch, roll 0); an object's position.
  void put_plane(int32_t x, int32_t y, int32_t alt, uint16_t heading);
  static void put(uint16_t obj, int32_t x, int32_t y, int32_t alt = 0);
  // One computer pilot's frame: inputs neutral, the steer routine, plane_fly;
  // the routine's result.
  int16_t frame(int16_t (*steer)(uint16_t));

 private:
  SynthFlight f_{{.arena_bytes = 0x2000}};
  SxRecorder sound_;
  uint16_t plane_ = 0, ship_ = 0, place_ = 0;
};

}  // namespace kit
