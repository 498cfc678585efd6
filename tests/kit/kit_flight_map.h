// Kit for the in-flight map: a game on the drawing kit's game (fonts, kit
// set, driver) with the map's files in its game folder, written by the
// kit's own picture writers: the map palette, the map picture (a 320 x 200
// plane picture), the area picture (one frame) and an icon set whose frames
// 0-28 all differ in size and colours; the map's texts and formats at their
// data-segment places; the map dialog's six items at its far address; and
// a small world (the player's plane and flight, other flights with their
// first members, places with world positions, a route of waypoints). A
// scripted input poll hands out keys, pointer positions and buttons and
// counts the timer's countdown down. Offsets are the map's data as its
// description gives them, not the product's constants. A GoalWorld built
// afterwards on f() takes the world's tables over (flights, places, the
// player) with every list the autopilot reads; give such a game more
// planting room through its FlightSpec (FM_WORLD_HEAP_AT).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/mem.h"
#include "kit/kit_dialog_pixels.h"
#include "kit/kit_gfx.h"
#include "kit/kit_seam.h"
#include "kit/kit_synth.h"

namespace kit {

// The texts the kit plants for the map's formats (at 11A0h .. 11EAh).
inline constexpr const char* FM_MAP_NAME = "MAP";
inline constexpr const char* FM_THOUSANDS_FMT = "%d,";
inline constexpr const char* FM_ALT_FMT = "ALT %s%03d";
inline constexpr const char* FM_BEARING_FMT = "BRG %d";
inline constexpr const char* FM_DIST_FMT = "%s%u MILE%s";
inline constexpr const char* FM_DIST_TEXT = "DIST ";
inline constexpr const char* FM_MILES_TEXT = "S";
inline constexpr const char* FM_AREA_FMT = "A%d";
inline constexpr const char* FM_LABEL = "MAP";  // item 2's label at 5B44h

// Item rectangles of the kit's map dialog (item 0 is the origin).
struct FmItem {
  int16_t x, y, w, h;
};
inline constexpr FmItem FM_ITEMS[6] = {{180, 10, 130, 90}, {5, 5, 120, 14}, {5, 22, 120, 14},
                                       {5, 40, 58, 14},    {66, 40, 58, 14}, {5, 60, 120, 14}};
inline constexpr int FM_ROUTE_ITEM = 3, FM_DONE_ITEM = 4;

// One poll of the script: a key, the pointer, the first button.
struct MapPoll {
  uint8_t scan = 0;
  int16_t x = 100, y = 100;
  bool button = false;
};

// The near heap's break for a map game that also holds a GoalWorld: room
// for both the goal world's records and the map's own blocks.
inline constexpr uint16_t FM_WORLD_HEAP_AT = 0xC000;

class FlightMapGame {
 public:
  explicit FlightMapGame(const FlightSpec& setup = {});
  ~FlightMapGame();
  DialogKitGame& g() { return *game_; }
  SynthFlight& f() { return game_->f(); }
  SeamRecorder& rec() { return *rec_; }

  // The icon set's frames 0-28, the map picture (320 x 200), the area
  // frame and the palette's 256 colours (components 0-63).
  const std::vector<FrameSpec>& icon_frames() const { return icons_; }
  const std::vector<uint8_t>& map_picture() const { return picture_; }
  const FrameSpec& area_frame() const { return area_; }
  const std::vector<uint8_t>& palette() const { return palette_; }
  // The area byte (477Dh) the kit wrote the area picture for.
  static constexpr uint8_t AREA = 3;

  // A zeroed (or filled) block of the near heap: the planting area is the
  // drawing kit's.
  uint16_t block(uint16_t n, uint8_t fill = 0);

  // ---- The world ----
  // The mission type byte (477Ch).
  void set_mission_type(uint8_t type);
  // The player's plane (position, side) and flight (entry 0 of the table).
  uint16_t player() const { return player_; }
  uint16_t player_flight() const { return flights_; }
  void set_player(int32_t x, int32_t y, int32_t alt, uint8_t dir, uint8_t side = 0);
  // The player flight's home: carrier flag (+3) and base object at pos.
  void set_home(uint8_t carrier, int32_t x, int32_t y);
  // Another flight: kind (0 planes, 1 ships), task, flag +66, direction,
  // first member's position. Returns the flight.
  uint16_t add_flight(uint8_t kind, uint8_t task, uint8_t flag, uint8_t dir, int32_t x, int32_t y);
  // A place whose world position (in the far table) is (x, y); nation +29.
  void add_place(uint8_t nation, int32_t x, int32_t y);
  // The player flight's route: fixed waypoints with their message numbers
  // (80h none), and the mission's message texts.
  void set_route(const std::vector<std::array<int32_t, 4>>& points);
  std::vector<far_ptr> set_messages(const std::vector<std::string>& texts);
  // String-pool group 0 texts 174 and 175 as str answers them.
  far_ptr player_text() const { return text174_; }
  far_ptr target_text() const { return text175_; }

  // ---- Input ----
  // The polls in order; after the script every poll gives nothing. Each
  // poll counts the countdown down by `countdown_step` (the timer runs).
  void script(const std::vector<MapPoll>& polls) { polls_ = polls, next_ = 0, after_toggle_ = 0; }
  int polls_done() const { return static_cast<int>(next_); }
  int countdown_step = 400;
  // What every other poll after the script gives (a key tapped again and
  // again: Esc ends a map screen), and code run at every poll before its
  // input is written.
  MapPoll after_script;
  std::function<void()> on_poll;

  FlightMapGame(const FlightMapGame&) = delete;
  FlightMapGame& operator=(const FlightMapGame&) = delete;

 private:
  void write_file(const std::string& name, const std::vector<uint8_t>& bytes);
  std::unique_ptr<DialogKitGame> game_;
  std::unique_ptr<SeamRecorder> rec_;
  std::vector<FrameSpec> icons_;
  FrameSpec area_;
  std::vector<uint8_t> picture_, palette_;
  uint16_t player_ = 0, flights_ = 0, places_ = 0, home_ = 0;
  far_ptr world_pos_ = 0;
  int16_t nflights_ = 1, nplaces_ = 0;
  far_ptr text174_ = 0, text175_ = 0;
  std::vector<MapPoll> polls_;
  size_t next_ = 0;
  unsigned after_toggle_ = 0;
};

// The pixel a world position lands on by the projection's rule.
int fm_map_x(int32_t x);
int fm_map_y(int32_t y);

}  // namespace kit
