// Kit for the anti-aircraft fire: the frame kit's world with effect shapes
// of many variants, the ordnance pool with the flak class registered, the
// seeded simulation generator, a bullet table for the light guns, the
// flak tables of the flight program's data (synthetic values), pilot
// profiles by slot, planes with orientation blocks and flight-model
// speeds, ground AA sites in a far table and ships carrying gun lists
// with their gun entries.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/mem.h"
#include "kit/kit_frame.h"
#include "kit/kit_maths.h"

namespace kit {

// Effect shapes FLAK_SHAPES (ids from 0, the effect base) with
// FLAK_VARIANTS variants in state slot 0.
inline constexpr int FLAK_SHAPES = 20;
// Ten: a burst's 5500 animation timer lasts 22 nominal steps, which reach
// frame 9 past the hold of 16, so the last frame is reached and retires it.
inline constexpr uint8_t FLAK_VARIANTS = 10;

// The flight program's flak tables, by row.
struct FlakTables {
  std::array<int16_t, 3> spread = {0, 0, 0}, lead = {0, 0, 0};
  int16_t damage = 0;                          // burst type 0
  std::array<int16_t, 3> light_base = {0, 0, 0}, light_least = {0, 0, 0};
  std::array<int32_t, 4> ceiling = {0, 0, 0, 0}, reach = {0, 0, 0, 0};
  std::array<int16_t, 3> shot = {0, 0, 0};     // light guns' shot descriptor
};

struct FlakPlane {
  V3 pos{};
  uint8_t side = 1;
  uint8_t pilot = 1;           // pilot slot; its profile is profile(pilot)
  int16_t pitch = 0, heading = 0;
  int16_t forward = 0;         // body displacement per frame (+108)
  std::array<int16_t, 3> velocity = {0, 0, 0};  // world displacement (+112)
};

class FlakWorld {
 public:
  explicit FlakWorld(const FlakTables& t = {});
  ~FlakWorld();
  FrameGame& game() { return *g_; }
  SynthFlight& f() { return g_->f(); }

  // A plane in the plane list (publish() after the last), alive.
  uint16_t plane(const FlakPlane& p);
  void publish();
  // The profile of pilot slot s (112 zeroed bytes until written).
  uint16_t profile(uint8_t s) const;
  // Ground sites: a far table of 38-byte entries whose carriers are far
  // objects at pos; count slots, side, kind; the table and count planted.
  struct Site {
    V3 pos{};
    int16_t slots = 3;
    uint8_t side = 0, kind = 0;
  };
  void sites(const std::vector<Site>& s);
  far_ptr site(size_t i) const;
  // A ship in the ship list at pos (heading 0) whose gun list holds one
  // record per gun (kind, type word, position in the ship's axes) and
  // whose gun entries are made from it; ships() plants the list.
  struct ShipGun {
    uint8_t kind = 0;
    uint16_t type = 3;
    std::array<int16_t, 3> at = {0, 0, 0};
  };
  uint16_t ship(V3 pos, uint8_t side, const std::vector<ShipGun>& guns);
  void ships();
  // The gun entry k of a ship.
  static uint16_t ship_entry(uint16_t ship, int k);

  FlakWorld(const FlakWorld&) = delete;
  FlakWorld& operator=(const FlakWorld&) = delete;

 private:
  std::unique_ptr<FrameGame> g_;
  uint16_t profiles_ = 0;
  far_ptr sites_ = 0;
  std::vector<uint16_t> ships_;
};

// The flak tables planted at their data-segment places.
void plant_flak_tables(const FlakTables& t);

}  // namespace kit
