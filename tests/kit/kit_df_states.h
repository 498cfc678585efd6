// Kit for the dogfight states: a duel of two
// flown planes (an attacker and its target) with the target fields filled
// from their positions, and cloud cover over the whole world.
#pragma once

#include <cstdint>

#include "kit/kit_fmd.h"
#include "kit/kit_synth.h"

namespace kit {

// Two planes of the flight model's kit in the dogfight states' world: the
// attacker (pilot slot 3) and its target (slot 4), both of type 0 (a pure
// fighter) with a brain scratch, in `pursue`; the pilots share one profile
// (bank 10000, cruise 200, skill words 0). The attacker has a pair partner
// (+221), so the fight choice keeps the current state. The manoeuvre
// routine rows and wide limits are planted; the simulation generator is
// seeded from the kit's seed words. The 23 dogfight descriptors and their
// list are planted (period 1000, scratch 8) with their steer routines and
// `defend`'s think, no act routine, `climb` attacking too and `pullup`
// not exempt from the ground check.
class DfDuel {
 public:
  DfDuel();
  SynthFlight& f() { return f_; }
  uint16_t plane() const { return plane_; }
  uint16_t target() const { return target_; }
  uint16_t pilot() const { return world_.pilot; }
  uint16_t scratch(uint16_t p) const;
  // A plane at (x, y, alt) with its angles; the orientation matrix rebuilt.
  static void pose(uint16_t p, int32_t x, int32_t y, int32_t alt, uint16_t heading, int16_t pitch = 0,
                   int16_t roll = 0);
  // The attacker's target fields from the two positions: +215 the target,
  // +207 and +209 the pitch and heading toward it less its own, +211 the
  // horizontal distance.
  void look() const;
  // The three control inputs (+172, +174, +176) and the throttle (+178).
  struct Inputs {
    int16_t roll = 0, pitch = 0, yaw = 0, throttle = 0;
    bool operator==(const Inputs&) const = default;
  };
  static Inputs inputs(uint16_t p);
  static void set_inputs(uint16_t p, const Inputs& in);

  DfDuel(const DfDuel&) = delete;
  DfDuel& operator=(const DfDuel&) = delete;

 private:
  SynthFlight f_{{.arena_bytes = 0x2000}};
  SxRecorder sound_;
  FlyWorld world_;
  uint16_t plane_ = 0, target_ = 0;
};

// Clouds in every cell whose boxes reach 960000 to each side and from far
// below the ground up to 78800 (weather kind 1, realism on): every short
// line between planes below that is blocked. The effect pool is freed at the end.
class CloudCover {
 public:
  explicit CloudCover(SynthFlight& f);
  ~CloudCover();
  CloudCover(const CloudCover&) = delete;
  CloudCover& operator=(const CloudCover&) = delete;
};

}  // namespace kit
