// Kit for a combat mission of many planes on the synthetic flight program:
// pairs of planes of sides 0 and 1 facing each other with guns, hit boxes,
// twin-engine damage models, brains and fuel; a few ships with damage
// models and hit boxes; a bomber over the first ship and a torpedo plane
// running at the second; the player's plane far from the fight; the
// ordnance pool with the real bullet, bomb and torpedo classes, the damage
// queue, the effect pool, the brain states that damage and death enter,
// and a planted seed. The layout is the busy one (the planting window
// raised), so forty planes and their blocks fit.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/mem.h"
#include "kit/kit_damage_models.h"
#include "kit/kit_flight_calls.h"
#include "kit/kit_ordnance.h"
#include "kit/kit_shell_calls.h"
#include "kit/kit_synth.h"

namespace kit {

// Pieces of a fight's set-up that the kit's fight worlds share.
// The services a simulation step reaches outside the simulation, silenced:
// the damage, death, engine, gun and crash sounds, the palette fades, and
// open sea under every point.
void silence_step_services();
// The rules of a fight: the generator seeded, the step time and the clock,
// damage, fuel, mid-air collisions and crashes on, no critical hits, the
// damage module reset and the going-down states planted.
void plant_fight_rules(uint16_t step_time);
// Open sea: no land areas and an empty near list.
void plant_open_sea(SynthFlight& fl);
// The ordnance pool (no test classes) and the effect pool, its references
// cleared; the weapon classes are the caller's.
std::unique_ptr<OrdnanceMission> open_ordnance_and_effects(SynthFlight& fl);

struct CombatSpec {
  int pairs = 19;               // planes 2k (side 0) and 2k + 1 (side 1)
  int ships = 2;                // side 0
  int16_t bullet_damage = 100;  // with zone multipliers 1024: a = damage
  int heavy_every = 150;        // steps between bombs and between torpedoes (0: none)
};

class CombatGame {
 public:
  explicit CombatGame(const CombatSpec& s = {});
  ~CombatGame();
  SynthFlight& f() { return d_->f(); }
  DamageGame& d() { return *d_; }
  // Every plane of the plane list (the fighters, the bomber, the torpedo
  // plane, the player's last), the ships.
  const std::vector<uint16_t>& planes() const { return planes_; }
  const std::vector<uint16_t>& ships() const { return ships_; }
  uint16_t player() const { return planes_.back(); }

  // What the computer pilots would do this step: every live fighter
  // fires ahead at its partner; every heavy_every steps the bomber
  // releases a bomb and the torpedo plane drops a torpedo. Returns the
  // bullets fired.
  int fire(int step);
  // The simulation's step for these routines, in its order: ordnance,
  // proximity, surface impacts, damage; then the clock advances.
  static void step();

  // The live effects of the effect pool, newest first.
  static std::vector<far_ptr> effects();
  // The live ordnance items.
  std::vector<far_ptr> ordnance() const { return m_->live(); }

  CombatGame(const CombatGame&) = delete;
  CombatGame& operator=(const CombatGame&) = delete;

 private:
  std::unique_ptr<DamageGame> d_;
  std::unique_ptr<OrdnanceMission> m_;
  CombatSpec spec_;
  std::vector<uint16_t> planes_, ships_, shots_;
  uint16_t ahead_ = 0, behind_ = 0;  // aim angles: heading 0 and 8000h
  uint16_t bomber_ = 0, bomb_list_ = 0, release_ = 0;
  uint16_t torp_plane_ = 0, torp_desc_ = 0;
};

}  // namespace kit
