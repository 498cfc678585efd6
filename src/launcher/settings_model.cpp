/*
 * Turns raw values from a SettingsReader into records whose numbers lie within their ranges, and
 * reads and writes the window position as text. The ground-dot table ties a settings key to a
 * record field and its limits, so loading is one loop over it, and the graphics page builds its
 * controls from the same rows. The loaders report no errors: a number out of range becomes the
 * nearest limit. The text parsers return false on bad input and then leave their outputs
 * untouched.
 */
#include "launcher/settings_model.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {
// Ranges from the game's own table of the ground-dot options.
constexpr int lo(ground_dot_index i) { return ground_dot_options[i].min; }
constexpr int hi(ground_dot_index i) { return ground_dot_options[i].max; }
}  // namespace

// The number after hi() is the slider's page step. The row count must change together with
// kGroundDotRowCount: with too few rows the array would still compile, ending in rows with a null
// key and field that the loops over it would use.
const GroundDotRow GroundDotRows[kGroundDotRowCount] = {
    {"GroundDotsRange", &GroundDotSettings::range, lo(DOTS_RANGE), hi(DOTS_RANGE), 4, "&Range:", "cells of 1024 (original about 4)",
     "How far the dots reach from the view, in grid cells (the dots are 1024 units apart). Beyond, only the faint "
     "speckle (Horizon speckle) goes on to the horizon."},
    {"GroundDotsFade", &GroundDotSettings::fade, lo(DOTS_FADE), hi(DOTS_FADE), 10, "Fade &out from:", "% of the range",
     "The dots thin out from this share of the range to its edge, where none are left, so the field has no hard "
     "edge. 100 = no fade."},
    {"GroundDotsSpeckle", &GroundDotSettings::speckle, lo(DOTS_SPECKLE), hi(DOTS_SPECKLE), 1, "&Horizon speckle:", "% of the ground (0 = none)",
     "Beyond the range, out to the horizon: a faint speckle in the dots' colours, fixed on the ground, over this "
     "share of it. It fades in as the dots fade out."},
    {"GroundDotsFarBrightness", &GroundDotSettings::farBrightness, lo(DOTS_FAR_BRIGHT), hi(DOTS_FAR_BRIGHT), 10, "Far &brightness:",
     "% of the dots' colour",
     "Farther away the dots fade into the ground under them; only some, the larger wave crests, stay lighter, as "
     "does the horizon speckle: they show this share of the dots' colour over the ground (100 = the full dot "
     "colour, lower = closer to the sea's own colour)."},
    {"GroundDotsFarDensity", &GroundDotSettings::farDensity, lo(DOTS_FAR), hi(DOTS_FAR), 1, "Far densit&y:",
     "x2 steps at the edge (0 = even)",
     "The dots get denser with the distance, densest at the edge of the range: their spacing is halved this many "
     "times from the view out to the edge (1 = twice as close, 2 = four times, 3 = eight times). 0 keeps them "
     "evenly spaced, as the original."},
    {"GroundDotsMaxCoverage", &GroundDotSettings::maxCoverage, lo(DOTS_COVER), hi(DOTS_COVER), 1, "&Max coverage:", "% of the ground",
     "Where the dots would crowd together (far away, low over the ground), some are skipped so they cover at most "
     "this share of the ground. Lower = fewer dots in the distance."},
    {"GroundDotsAltitude", &GroundDotSettings::altitude, lo(DOTS_ALT), hi(DOTS_ALT), 1000, "Al&titude:", "highest (original 4000)",
     "The dots are shown while the view is no higher than this."},
    {"GroundDotsSize", &GroundDotSettings::size, lo(DOTS_SIZE), hi(DOTS_SIZE), 50, "Si&ze:", "% of an original pixel",
     "The size of a dot at the full-size distance and beyond: 100 is one pixel of the original 320x200 picture."},
    {"GroundDotsFullSizeFrom", &GroundDotSettings::fullSizeFrom, lo(DOTS_FULL), hi(DOTS_FULL), 1024, "&Full size from:", "units away",
     "Dots nearer than this are drawn smaller, the nearer the smaller. 0 = every dot has the full size."},
    {"GroundDotsNearSize", &GroundDotSettings::nearSize, lo(DOTS_NEAR), hi(DOTS_NEAR), 10, "&Nearest size:", "% of the size",
     "The size of the nearest dots, in percent of the full size."},
    {"GroundDotsEdgeSize", &GroundDotSettings::edgeSize, lo(DOTS_EDGE), hi(DOTS_EDGE), 5, "&Edge size:",
     "% of the size at the range's edge",
     "Beyond the full-size distance the dots get smaller again with the distance, down to this percent of the "
     "size at the edge of the range. 100 = they keep the full size."},
    {"GroundDotsScatter", &GroundDotSettings::scatter, lo(DOTS_SCATTER), hi(DOTS_SCATTER), 10, "S&catter:", "% (0 = straight rows)",
     "Moves each dot off its place in the grid, by up to this percent of half a cell, so the dots don't line up "
     "in straight rows. Each dot keeps its place: they don't jump around."},
};

// The lower limit is applied last and so wins if the limits are crossed: 5 with lo 10 and hi 3
// gives 10. std::clamp has no defined result there.
int ClampSetting(int value, int lo, int hi) {
  if (value > hi) value = hi;
  if (value < lo) value = lo;
  return value;
}

// With 10..400, " 500 " gives 400 and "-5" gives 10, while "", "+", "12a" and "1 2" are refused.
bool TypedSetting(const std::string& text, int lo, int hi, int* value) {
  size_t i = 0;
  // The cast is needed because std::isspace is undefined for negative values, which bytes of UTF-8
  // text can be where char is signed.
  auto blank = [&text](size_t at) { return at < text.size() && std::isspace(static_cast<unsigned char>(text[at])); };
  while (blank(i)) ++i;
  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  // Remembers where the digits start, so that a sign with no digit after it is refused below.
  const size_t digits = i;
  // Before each step v is at most 2^40, so v * 10 + 9 fits in long long however many digits
  // follow.
  long long v = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
    v = std::min<long long>(v * 10 + (text[i] - '0'), 1LL << 40);  // saturates far beyond int
  if (i == digits) return false;
  while (blank(i)) ++i;
  if (i != text.size()) return false;
  // The sign is applied before the clamp, so a large negative number ends at lo and not at hi.
  if (negative) v = -v;
  *value = static_cast<int>(std::clamp<long long>(v, lo, hi));
  return true;
}

// The fallbacks given here repeat the initial values in MainSettings; a changed default has to be
// changed in both places.
MainSettings LoadMainSettings(const SettingsReader& in) {
  MainSettings s;
  s.gameFolder = in.ReadString("Game", "GameFolder", "");
  s.program = in.ReadString("Game", "Program", "");
  s.frameTicks = ClampSetting(in.ReadInt("Game", "FrameTicks", 16), kFrameTicksMin, kFrameTicksMax);
  s.aspect43 = in.ReadInt("Game", "Aspect43", 1) != 0;
  s.scale = ClampSetting(in.ReadInt("Game", "Scale", 3), kScaleMin, kScaleMax);
  s.fullscreen = in.ReadInt("Game", "Fullscreen", 0) != 0;
  s.sound = in.ReadInt("Game", "Sound", 1) != 0;
  return s;
}

GroundDotSettings LoadGroundDots(const SettingsReader& in) {
  GroundDotSettings d;
  d.smooth = in.ReadInt("Graphics", "SmoothGroundDots", 1) != 0;
  // d starts with the defaults, so a field is its own fallback when its key is missing. A new row
  // is loaded without a change here.
  for (const GroundDotRow& row : GroundDotRows)
    d.*row.field = ClampSetting(in.ReadInt("Graphics", row.key, d.*row.field), row.min, row.max);
  return d;
}

AircraftSizes LoadAircraftSizes(const SettingsReader& in) {
  AircraftSizes s;
  s.aircraftSize = ClampSetting(in.ReadInt("Aircraft", "AircraftSize", 100), kAircraftSizeMin, kAircraftSizeMax);
  s.hitBoxSize = ClampSetting(in.ReadInt("Aircraft", "HitBoxSize", 100), kHitBoxSizeMin, kHitBoxSizeMax);
  return s;
}

bool LoadAlwaysOnTop(const SettingsReader& in) { return in.ReadInt("Preferences", "AlwaysOnTop", 0) != 0; }

namespace {

// One "%d" conversion: blanks, an optional sign and at least one digit; a
// number outside the range of int is not read (scanf would not say).
bool ScanInt(const char*& p, int* out) {
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  // strtol sets errno on overflow but does not clear it, so an old ERANGE would spoil a good
  // number.
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(p, &end, 10);
  // Both range tests are needed: where long is as wide as int only ERANGE shows an overflow, and
  // where it is wider the comparison with int's limits does.
  if (end == p || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  // p moves only after a success, to the first character behind the number, where the caller looks
  // for the comma.
  p = end;
  *out = static_cast<int>(v);
  return true;
}

}  // namespace

// "10, 20abc" gives 10 and 20; "10 ,20" fails, since the comma must follow the first number
// directly. Reading into a and b first keeps x and y unchanged when the second number is missing.
bool ParseWindowPosition(const std::string& text, int* x, int* y) {
  const char* p = text.c_str();
  int a = 0, b = 0;
  if (!ScanInt(p, &a) || *p != ',') return false;
  ++p;
  if (!ScanInt(p, &b)) return false;
  *x = a;
  *y = b;
  return true;
}

std::string FormatWindowPosition(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

// One of the two points is enough. A window 800 wide at (-300, 50) is tested at (100, 58) and then
// at (-292, 58), so it counts as usable if its middle is still on a display.
bool WindowPositionUsable(int x, int y, int w, const std::function<bool(int, int)>& onDisplay) {
  // Computed wide: a stored position near the ends of int must not overflow.
  auto on = [&](long long px, long long py) {
    // Tested before the casts; a point beyond int counts as off every display and onDisplay is not
    // asked.
    return px >= INT_MIN && px <= INT_MAX && py >= INT_MIN && py <= INT_MAX &&
           onDisplay(static_cast<int>(px), static_cast<int>(py));
  };
  return on(static_cast<long long>(x) + w / 2, static_cast<long long>(y) + 8) ||
         on(static_cast<long long>(x) + 8, static_cast<long long>(y) + 8);
}
