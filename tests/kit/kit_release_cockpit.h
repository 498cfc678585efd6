// The cockpit of the release mission's player as it is flown: the files
// of a synthetic cockpit named after the player's type ("A<type>"), which
// the mission scan's real cockpit_load reads (its panel script, gauge
// layout, gauge and face sprite sets and the four views' window masks),
// the image texts its loading reads, the window heights and centre rows of
// the type's aircraft record, the message lines' font and display time,
// the landing signal officer's pictures (a box and one figure, for either
// side) with their names, and the cockpit calls of the mission world the
// shell's own.
// ReleaseMissionSpec::cockpit makes one for its mission.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit/kit_bytes.h"
#include "kit/kit_str_pool.h"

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
// The needles' colour and the faces' (frame 0 of the kit's one-colour
// sprite sets).
inline constexpr uint8_t RCK_NEEDLE_COLOUR = 250, RCK_FACE_COLOUR = 1;
// The message lines' display time (the flight program's units).
inline constexpr uint16_t RCK_MSG_TIME = 3000;

// The cockpit's own files of cockpit "A<player_type>": its panel script,
// gauge layout, the gauges' and faces' sprite sets, the four views' window
// masks and the landing signal officer's pictures (the type's record, with
// the window heights, is the type's data file, which ReleaseCockpit
// writes).
std::vector<std::pair<std::string, Bytes>> release_cockpit_files(int player_type);

// A message box across the screen as the message line draws it (the top
// slot's at row 0, the bottom slot's ending at row 199): its lines (none:
// the box's frame alone, two rows high), their colour, and the font they
// are drawn in (the kit's block font unless given), whose height the box
// is measured in (rows x it + 2 rows of frame).
struct ReleaseMessageBox {
  std::vector<std::string> lines;
  uint8_t text = 255;
  FontSpec font = sp_font_spec();
};

// The cockpit's layers around the 3D scene as the rules draw them in view
// 0: the top rows (the top slot's message box when given, else the
// canopy's top bar), the canopy's posts the window mask holds back, the
// sight over the scene, and the panel with the three gauges' faces, each
// holding its needle (above the bottom slot's message box when given).
// `is(x, y, c)` tells whether the frame's pixel at (x, y) shows colour c
// of the flight's palette. "" when all agree, else the first difference.
using ReleaseColourAt = std::function<bool(int x, int y, uint8_t colour)>;
std::string release_cockpit_differences(const ReleaseColourAt& is, const std::optional<ReleaseMessageBox>& top = {},
                                        const std::optional<ReleaseMessageBox>& bottom = {});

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
