// Kit for the near lists and proximity: the plane grid's geometry and its
// mark and test masks (image data, synthetic values), the world's object
// list of plain objects and macro groups in DOS memory, the macro table,
// the misc-type chunk that gives shapes their AA kind, shapes with their
// radius, class and layer, and planes in the plane list. Every far record
// is written here from the layouts, not through the code under test.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/mem.h"
#include "kit/kit_synth.h"

namespace kit {

// Shapes of the near world (ids): a plain object of radius 100; an AA gun;
// an item of a nonzero layer; an item of class 0; a plain item that is no
// AA gun.
inline constexpr int16_t NEAR_SHAPE_PLAIN = 0, NEAR_SHAPE_AA = 1, NEAR_SHAPE_LAYER = 2, NEAR_SHAPE_CLASS0 = 3,
                         NEAR_SHAPE_ITEM = 4;
inline constexpr int16_t NEAR_PLAIN_RADIUS = 100;
// The misc-type class word that gives a shape AA kind 3.
inline constexpr uint16_t NEAR_AA_CLASS_WORD = 1;

// Synthetic mask tables: the mark mask of m AND 7 sets bits m AND 7 and
// the next (0 for 7: the word 0180h then); the test mask bit m AND 7.
std::array<uint8_t, 8> near_mark_masks();
std::array<uint8_t, 8> near_test_masks();

struct NearItem {
  int16_t shape = NEAR_SHAPE_ITEM;
  int32_t dx = 0, dy = 0;  // from the group's position
};
struct NearObject {
  int32_t x = 0, y = 0;
  int16_t shape = NEAR_SHAPE_PLAIN;  // plain objects
  std::vector<NearItem> items = {};  // macro groups (group when not empty)
  uint16_t kind = 0;                 // a group's class word AND 1Fh
  std::vector<uint8_t> states = {};  // a group's state bytes from +18
};

class NearWorld {
 public:
  // Grid shift k, origin (ox, oy); the masks planted; the shapes, the
  // misc chunk and an empty object list; the player a plane at (x, y, alt).
  NearWorld(SynthFlight& f, uint8_t k, int32_t ox, int32_t oy);
  // Replaces the world's object list (indexes 0..n-1 searched).
  void set_objects(const std::vector<NearObject>& objects);
  far_ptr object(size_t i) const { return objects_.at(i); }
  // A plane record of the plane list (the first one added is the player):
  // the 98-byte object header with kind 0, the type, position; alive.
  uint16_t add_plane(int32_t x, int32_t y, int32_t alt, uint8_t type = 0);
  // Lists the planes added (plane list and count, player = the first).
  void list_planes();
  const std::vector<uint16_t>& planes() const { return planes_; }
  // Forgets the planes added (their records stay planted).
  void clear_planes() { planes_.clear(); }

 private:
  SynthFlight& f_;
  std::vector<far_ptr> objects_;
  std::vector<uint16_t> planes_;
};

// The near list's entries, in order.
std::vector<far_ptr> near_entries();

}  // namespace kit
