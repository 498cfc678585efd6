// Kit for the flight program's views and cameras: the image tables the
// view update reads (orbit presets, the command and look tables, the
// cockpit view directions, the free camera's base vector), a small world
// of objects (each with its flight and orbit record, in the object list,
// planes also in the plane list) with shapes of chosen radii, the main
// view on the camera record, view records and ordnance items in far
// memory.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/mem.h"
#include "kit/kit_synth.h"

namespace kit {

// One orbit preset record: servo speeds and shifts (pitch, roll, heading,
// distance) and the camera's offsets.
struct OrbitPreset {
  std::array<int16_t, 4> speed = {2000, 2000, 2000, 2000};
  std::array<uint8_t, 4> shift = {3, 3, 3, 3};
  int16_t pitch = -1000, roll = 0, heading = 8000, dist = 900;
};

struct ViewTables {
  // Views of commands 21-27, inside row then outside row.
  std::array<std::array<int8_t, 7>, 2> cmd_views = {{{1, 2, 3, 4, 5, 0, 6}, {8, 9, 10, 11, 23, 24, 7}}};
  // Views by look direction: 3 rows (y below -4, -4..4, above 4) x 3
  // columns (x likewise), inside half then outside half.
  std::array<std::array<int8_t, 9>, 2> look = {{{2, 3, 4, 1, 0, 5, 2, 1, 3}, {7, 7, 7, 7, 7, 7, 7, 7, 7}}};
  // Pitch and heading of cockpit views 1-5.
  std::array<std::array<int16_t, 2>, 5> head = {{{100, 16384}, {-200, -16384}, {300, 32767}, {-400, 2000}, {500, -2000}}};
  std::array<int32_t, 3> base = {3, -5, 7};  // the free camera's base vector
  std::array<OrbitPreset, 6> orbit = {};      // views 6-11
  OrbitPreset event_first = {{900, 900, 900, 900}, {2, 2, 2, 2}, -3000, 0, 1000, 1500};
  OrbitPreset event_after = {{800, 800, 800, 800}, {1, 1, 1, 1}, -2000, 0, 2000, 2500};
};
void plant_view_tables(const ViewTables& t = {});

struct ViewObjectSpec {
  uint8_t kind = 0;      // 0 plane, 1 ship
  uint8_t type = 1;
  uint8_t pilot = 0x2C;  // plane byte +187
  int16_t shape = 0;     // shape id (radii from ViewWorld's shapes)
  int32_t pos[3] = {0, 0, 5000};
  int16_t angles[3] = {0, 0, 0};  // pitch, roll, heading
  bool held = false;              // its flight is held at its base
  bool out = false;               // out of the fight
};

// A world of objects on f; the first added is the player's plane. Shapes
// 0, 1, 2 have world radii 0, 400 and 1000 (orbit minimum 400, 600, 1500).
class ViewWorld {
 public:
  explicit ViewWorld(SynthFlight& f);
  uint16_t add(const ViewObjectSpec& s);
  // The object and plane lists from the objects added so far.
  void lists();
  uint16_t view_rec() { return rec_; }
  void set_rec(int16_t cmd, int16_t mode = 0, int16_t x = 0, int16_t y = 0) const;
  // An ordnance item of 40 bytes in far memory: position and angles.
  far_ptr item(int32_t x, int32_t y, int32_t alt, int16_t heading);
  uint16_t orbit_rec(uint16_t obj) const;

  SynthFlight& f;
  uint16_t main_view = 0;
  std::vector<uint16_t> objects;

 private:
  uint16_t rec_ = 0;
};

}  // namespace kit
