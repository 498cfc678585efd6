// Kit for runs of the computer pilots through the real per-frame routines:
// flights of four planes of sides 0 and 1 that fly (the flight model's
// records), think (brains in the flight task states with their real
// handlers; the dogfight and tactics states planted without handlers, so
// a plane that enters one just sits in it), see (elements, pilot sight,
// open weather, the sun down), aim and fire (guns, the real bullet class
// of the ordnance pool) and take hits (hit boxes, damage models, the
// damage queue and the effect pool), on the busy layout. No player.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "kit/kit_damage_models.h"
#include "kit/kit_fmd.h"
#include "kit/kit_ordnance.h"
#include "kit/kit_synth.h"

namespace kit {

// Sight for spotting: every shape (the shape attribute cache on, one
// shape) of radius 40, clear weather, the sun down.
void plant_clear_sight();

struct PilotsSpec {
  int flights = 2;          // flight k has side k % 2
  int members = 4;          // per flight
  int32_t gap = 12000;      // between the flights of a pair, nose to nose
  int32_t spacing = 12000;  // between the pairs
  int32_t alt = 4000;
  int16_t eyesight = 60;    // the pilots' (1024 = 1): enemies ahead are seen within about 5800
  bool engage = true;       // false: every flight cruises around its own home, away from the others
};

class PilotsWorld {
 public:
  // Rounds in each plane's guns at the start.
  static constexpr int16_t ROUNDS = 600;
  explicit PilotsWorld(const PilotsSpec& s = {});
  ~PilotsWorld();
  SynthFlight& f() { return d_->f(); }
  const std::vector<uint16_t>& planes() const { return planes_; }
  uint16_t flight(int i) const { return flights_.at(static_cast<size_t>(i)); }
  // The planes of flight i, in member order.
  std::vector<uint16_t> members(int i) const;
  // The live ordnance items.
  std::vector<far_ptr> ordnance() const { return m_->live(); }
  // The spotted set of a plane as a mask over plane-list indexes.
  static uint64_t spotted(uint16_t plane);
  // One simulation frame of these routines, in the frame's order: the
  // brain executive (its gunnery pass included), spotting, ordnance and
  // damage; then the clock moves on by one nominal frame.
  static void frame();

  PilotsWorld(const PilotsWorld&) = delete;
  PilotsWorld& operator=(const PilotsWorld&) = delete;

 private:
  std::unique_ptr<SxRecorder> sounds_;  // the flight model's effect requests
  std::unique_ptr<DamageGame> d_;
  std::unique_ptr<OrdnanceMission> m_;
  std::vector<uint16_t> planes_, flights_;
  int members_ = 0;
};

}  // namespace kit
