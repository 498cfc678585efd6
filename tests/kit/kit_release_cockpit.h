// The cockpit of the release mission's player as it is flown: the files
// of a synthetic cockpit named after the player's type ("A<type>"), which
// the mission scan's real cockpit_load reads (its panel script, gauge
// layout, gauge and face sprite sets and the four views' window masks),
// the image texts its loading reads, the window heights and centre rows of
// the type's aircraft record, the message lines' font and display time,
// and the cockpit calls of the mission world the shell's own (but for the
// landing signal officer's picture, which the kit's flights never show).
// ReleaseMissionSpec::cockpit makes one for its mission.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kit/kit_bytes.h"

namespace kit {

class MissionGame;
class TtmVars;

// The picture the panel script draws, in colours of the flight's palette:
// view 0's panel below the window (scene 4, at load), the canopy's frame
// around the window (scene 5, when view 0 is built) and the sight in the
// window's middle (scene 6, after the 3D scene in every frame).
inline constexpr int RCK_PANEL_TOP = 130;  // the panel's first row; the window's height in view 0
inline constexpr int RCK_WINDOW_CENTRE = 65;
inline constexpr int RCK_FRAME_TOP = 6, RCK_POST_W = 8;
inline constexpr uint8_t RCK_PANEL_COLOUR = 0x66, RCK_FRAME_COLOUR = 0x2D, RCK_SIGHT_COLOUR = 0x99;
// The gauges of the panel: airspeed, vertical speed and bank, each on a
// face of 24 x 24 pixels, the first at x 40 and each 60 to the right of
// the last, their top at row 150.
inline constexpr int RCK_GAUGE_X = 40, RCK_GAUGE_STEP = 60, RCK_GAUGE_Y = 150, RCK_FACE = 24;
// The message lines' display time (the flight program's units).
inline constexpr uint16_t RCK_MSG_TIME = 3000;

// The cockpit's own files of cockpit "A<player_type>": its panel script,
// gauge layout, the gauges' and faces' sprite sets and the four views'
// window masks (the type's record, with the window heights, is the
// type's data file, which ReleaseCockpit writes).
std::vector<std::pair<std::string, Bytes>> release_cockpit_files(int player_type);

class ReleaseCockpit {
 public:
  // In the mission's program, before its run: the files of cockpit
  // "A<player_type>" (loose in the game folder unless the release's volume
  // carries them: in_volume) and the texts and tables above.
  ReleaseCockpit(MissionGame& g, int player_type, bool in_volume = false);
  ~ReleaseCockpit();
  // Once the kit's graphics driver is started (it clears the font slots):
  // the message lines' font (a flight on its real start-up loads its own).
  void driver_started();

  ReleaseCockpit(const ReleaseCockpit&) = delete;
  ReleaseCockpit& operator=(const ReleaseCockpit&) = delete;

 private:
  MissionGame& g_;
  std::unique_ptr<TtmVars> ttm_;
};

}  // namespace kit
