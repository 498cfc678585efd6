// Kit for world building: the image data it reads (flight priorities,
// member-list table, store weights, the reference value of the group
// patch, the altitude classes), a flight program with types, shapes,
// formation tables and the first-state descriptors planted, whose mission
// script (from the script writer) is counted by the scan's walk and then
// built; recording fakes of the routines of other modules that world
// building calls; and an independent model of the run-time library's
// quicksort written from its definition.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/mem.h"
#include "kit/kit_script.h"
#include "kit/kit_seam.h"
#include "kit/kit_synth.h"
#include "kit/kit_types.h"

namespace kit {

// ---- Image data -------------------------------------------------------------------

struct BuildData {
  std::array<uint8_t, 4> priority = {5, 1, 3, 3};                       // by flight kind
  std::array<int16_t, 7> store_weights = {0, 100, 250, 40, 500, 75, 900};  // by store kind
  std::array<int16_t, 3> patch_ref = {0x1234, -2, 777};                 // the 6 bytes behind 3716h
  std::array<int32_t, 8> alt_classes = {0, 3000, 6500, 9000, 12500, 15000, 18500, 21000};
};
// Plants the data above; the member-list table names ship_list for kind 1
// and plane_list for kind 2.
void plant_build_data(SynthFlight& f, const BuildData& d = {});

// ---- Types ------------------------------------------------------------------------

// Aircraft type t (0..3) is in slot t with shape BUILD_SHAPE_AIRCRAFT + t,
// whose state slots 0 and 1 have 3 + t and 5 + t variants; its record has
// the fields below, its flight model the kit's type t % 3.
struct BuildAircraft {
  int16_t mass_unit = 0;      // +0
  uint8_t load_shift = 10;    // +90
  int16_t cruise_step = 0;    // +115
  uint8_t parked_variant = 0; // +118
  int16_t tank_mass = 0;      // +127
};
inline constexpr int BUILD_AIRCRAFT_TYPES = 4;
inline constexpr int16_t BUILD_SHAPE_AIRCRAFT = 10;
inline constexpr int16_t BUILD_SHAPE_SHIP = 20;  // ship type t: this + t (slot t)
inline constexpr int BUILD_SHIP_TYPES = 4;

// ---- Fakes of the outside calls ---------------------------------------------------

// While alive, world building calls these fakes, which log "park_cv p i",
// "park_field p i", "launch f pos", "ship_init s", "home f" and
// "wp_pos rec" (ev of kit_brains.h) into log. Parking puts the plane at
// (1000 x (i + 1), 2000, 0) plus the base's position; the formation offset
// of slot i is (100 i, -50 i, 10 i); a torpedo weighs torpedo_weight;
// the flight home is home; waypoint_pos gives a kind-0 record's own point
// and for other kinds a buffer with (7, 7, altitude).
class BuildFakes {
 public:
  BuildFakes();
  ~BuildFakes();
  std::vector<std::string> log;
  int16_t torpedo_weight = 0;
  std::array<int32_t, 3> home = {-500, 600, 0};
  BuildFakes(const BuildFakes&) = delete;
  BuildFakes& operator=(const BuildFakes&) = delete;
};

// ---- The game ---------------------------------------------------------------------

// A flight program ready for world building: types, shapes, empty type
// data, the build data, the ship formation rows (row r entry e = (1000 r +
// 100 e + 1, -(1000 r + 100 e + 2))), the five first-state descriptors and
// a weather record; the flying kit's pitch limits in every aircraft record
// and its pilot profile for every slot. No state has handlers. Countries 0 and 2 are of side
// 0, country 1 of side 1.
inline constexpr uint16_t BUILD_ARENA_BYTES = 0x3800;
class BuildGame {
 public:
  // arena_bytes: the mission arena, taken from the near heap that the
  // plane and ship pools share (a mission of many planes needs a smaller
  // one).
  explicit BuildGame(const BuildData& d = {}, const std::array<BuildAircraft, BUILD_AIRCRAFT_TYPES>& types = {},
                     uint16_t arena_bytes = BUILD_ARENA_BYTES);
  SynthFlight& f() { return g_.f(); }
  // The script in a DOS block, counted by the scan's walk (the header, the
  // counts), the area's item count per place planted from items; then
  // scenario_build. The script's far pointer is kept.
  Stop build(const Script& s, const std::vector<int16_t>& items = {});
  // The same without the build (which the caller runs).
  void prepare(const Script& s, const std::vector<int16_t>& items = {});
  far_ptr script() const { return script_; }
  // The place items' far list entry g names an area object group of
  // (id, position, heading), planted by the test before build.
  void plant_area_groups(const std::vector<std::array<int32_t, 5>>& groups);
  uint16_t flight(int i) const;
  uint16_t plane(int i) const;
  uint16_t ship(int i) const;
  uint16_t place(int i) const;
  uint16_t fmd(int type) const { return fmds_.at(static_cast<size_t>(type)); }

 private:
  TypesGame g_;
  // World building resets the cockpit, which reaches the gauges through
  // the flight's table of outside routines: the recorder answers there.
  SeamRecorder seam_;
  far_ptr script_ = 0;
  std::vector<uint16_t> fmds_;
};

// A mission script of one header, then the sections given (by type).
Script build_script(const std::vector<ScriptSection>& sections, const HeaderRec& header = {});

// ---- The run-time library's quicksort, modelled --------------------------------------

// Sorts v in place as the library's quicksort does; c(x, y) > 0 puts x
// after y.
void qsort_model(std::vector<int>& v, const std::function<int(int, int)>& c);

}  // namespace kit
