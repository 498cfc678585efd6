// Kit for the flight program's radio: a running flight program with a
// string pool whose radio texts name themselves (entry i of group g reads
// "g<g>.<i>" unless a test sets it), the escape and quote characters taken
// from it by radio_init, the message font and a small world built by hand
// (planes, one flight per call, places, ships, aircraft and ship types),
// enough for the radio texts, the orders and the menu. While alive it keeps
// the simulation's radio calls as they were before radio_init took them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kit/kit_flight_calls.h"
#include "kit/kit_str_pool.h"

namespace kit {

inline constexpr char RADIO_ESC_CHAR = '~';
inline constexpr char RADIO_QUOTE_CHAR = '^';

struct RadioPlane {
  uint8_t side = 0;
  int32_t x = 0, y = 0, alt = 0;
  uint8_t type = 0;
  uint8_t seq = 0;         // +201
  uint16_t partner = 0;    // +221
  uint8_t flags27 = 0;     // +27 (40h: carries ordnance)
  int16_t heading = 0;
};

class RadioWorld {
 public:
  // texts: (group, index) -> text over the self-naming defaults; groups 0
  // to 9 with 100 entries each.
  explicit RadioWorld(const std::map<std::pair<int, int>, std::string>& texts = {});
  ~RadioWorld();
  MsgGame& game() { return g_; }
  SynthFlight& f() { return g_.f(); }

  // A plane record (zeroed, 264 bytes) in no flight; joins the plane list.
  uint16_t plane(const RadioPlane& p);
  // A plane flight of the members in order (the first leads); its side.
  uint16_t flight(const std::vector<uint16_t>& members, uint8_t side);
  // The player's plane and flight.
  void player(uint16_t plane);
  // viewer has spotted seen.
  void spot(uint16_t viewer, uint16_t seen);
  // Aircraft type type uses slot slot: its record's class byte and name.
  void aircraft_type(uint8_t type, uint8_t slot, uint8_t cls, const std::string& name);
  // A place of kind and country at (x, y); joins the places array.
  uint16_t place(uint8_t kind, uint8_t country, int32_t x, int32_t y);
  // A ship of ship type type (its record's class and strafe bytes) and side
  // at (x, y); joins the ship list.
  uint16_t ship(uint8_t type, uint8_t cls, uint8_t strafe, uint8_t side, int32_t x, int32_t y);
  // Writes the nine ship class words of the listing order.
  void class_order(const std::vector<int16_t>& classes);

  // The text of the bottom message slot ("" when empty).
  std::string bottom_text() const;
  // A near 150-byte buffer holding s.
  uint16_t text_buffer(const std::string& s);
  std::string near_text(uint16_t at) const;
  // A zeroed 26-byte placeholder record.
  uint16_t record();

  RadioWorld(const RadioWorld&) = delete;
  RadioWorld& operator=(const RadioWorld&) = delete;

 private:
  MsgGame g_;
  RadioDefaultsKept radio_kept_;
  std::vector<uint16_t> planes_, places_, ships_;
  uint16_t plane_list_ = 0, place_array_ = 0, ship_list_ = 0, ship_recs_ = 0;
  void lists();
};

// The default text of entry (group, index): "g<group>.<index>".
std::string radio_default_text(int group, int index);

}  // namespace kit
