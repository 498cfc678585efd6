// The launcher's settings as plain records: defaults, ranges and the clamps
// applied when they are read, and the window position text. Nothing here
// touches the settings file or the toolkit; the readers are handed in.
#pragma once

#include <functional>
#include <string>

#include "enhanced/ground_dots.h"

// Where the settings come from: the settings file in the program, a table of
// values in tests. ReadInt gives the default when the key is missing or not
// an integer; ReadString gives the default when the key is missing.
class SettingsReader {
 public:
  virtual ~SettingsReader() = default;
  virtual int ReadInt(const char* group, const char* key, int def) const = 0;
  virtual std::string ReadString(const char* group, const char* key, const std::string& def) const = 0;
};

// The ground-dot settings, fields in the order of the game's --dots-* options.
struct GroundDotSettings {
  bool smooth = true;
  int range = ground_dot_options[DOTS_RANGE].def;
  int altitude = ground_dot_options[DOTS_ALT].def;
  int size = ground_dot_options[DOTS_SIZE].def;
  int fullSizeFrom = ground_dot_options[DOTS_FULL].def;
  int nearSize = ground_dot_options[DOTS_NEAR].def;
  int scatter = ground_dot_options[DOTS_SCATTER].def;
  int farDensity = ground_dot_options[DOTS_FAR].def;
  int fade = ground_dot_options[DOTS_FADE].def;
  int speckle = ground_dot_options[DOTS_SPECKLE].def;
  int farBrightness = ground_dot_options[DOTS_FAR_BRIGHT].def;
  int edgeSize = ground_dot_options[DOTS_EDGE].def;
  int maxCoverage = ground_dot_options[DOTS_COVER].def;
  bool operator==(const GroundDotSettings&) const = default;
};

struct AircraftSizes {
  int aircraftSize = 100;  // percent, 10..100
  int hitBoxSize = 100;    // percent, 10..400
  bool operator==(const AircraftSizes&) const = default;
};
inline constexpr int kAircraftSizeMin = 10, kAircraftSizeMax = 100;
inline constexpr int kHitBoxSizeMin = 10, kHitBoxSizeMax = 400;

// One row of the graphics page: settings key, the field it shows, range,
// slider page step and the row's texts.
struct GroundDotRow {
  const char* key;
  int GroundDotSettings::*field;
  int min, max, pageStep;
  const char* label;
  const char* unit;
  const char* help;
};
inline constexpr int kGroundDotRowCount = 12;
// In the page's order, which is also the order of reading and writing.
extern const GroundDotRow GroundDotRows[kGroundDotRowCount];

// The main page's values as stored in the Game group.
struct MainSettings {
  std::string gameFolder;  // "" = the default folder
  std::string program;     // "" = the default program
  int frameTicks = 16;     // 4..40
  bool aspect43 = true;
  int scale = 3;  // 1..6
  bool fullscreen = false;
  bool sound = true;
};
inline constexpr int kFrameTicksMin = 4, kFrameTicksMax = 40;
inline constexpr int kScaleMin = 1, kScaleMax = 6;

// A value above hi becomes hi, then one below lo becomes lo.
int ClampSetting(int value, int lo, int hi);
// The value a spin control's text stands for: the whole text read as a
// decimal integer (blanks around it allowed), clamped to lo..hi; a number
// too large for int is clamped as well. False when the text is no number.
bool TypedSetting(const std::string& text, int lo, int hi, int* value);

MainSettings LoadMainSettings(const SettingsReader& in);
GroundDotSettings LoadGroundDots(const SettingsReader& in);
AircraftSizes LoadAircraftSizes(const SettingsReader& in);
bool LoadAlwaysOnTop(const SettingsReader& in);

// "x,y" as the C library's scanf reads "%d,%d": blanks before a number and
// anything after the second are accepted. False unless both numbers are read.
bool ParseWindowPosition(const std::string& text, int* x, int* y);
std::string FormatWindowPosition(int x, int y);
// Whether a window w pixels wide stored at (x, y) is put back there: its top
// edge's middle (8 pixels down) or its top-left corner (8, 8 in) must lie on
// a display.
bool WindowPositionUsable(int x, int y, int w, const std::function<bool(int, int)>& onDisplay);
