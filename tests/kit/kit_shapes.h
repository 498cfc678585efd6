// Expected pictures of the 2D library's circles and flood fill, computed
// from the drawing rules on plain coordinates (no DOS memory, no driver):
// the circle walk's points, the filled circle's row spans and outline
// pixels, and the region a flood fill reaches in a picture given as a
// function. Used by the tests and the benchmarks.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace kit {

struct ClipBox {
  bool on = false;
  int x1 = 0, y1 = 0, x2 = 319, y2 = 199;
};

// The points (dx, dy) the circle rule visits for radius r, in order: four
// per step, (x, -y), (x, y), (y, -x), (y, x).
std::vector<std::pair<int, int>> circle_points(int r);

// The stretched x of an end: dx + floor(dx / 8) on either side of cx.
int circle_x(int cx, int dx, int side);

// The row spans of a filled circle: row -> {left, right} (the last point of
// a row wins), rows from max(cy - r, clip.y1) to min(cy + r, clip.y2)
// (the clip rows bound the list whether clipping is on or not), at most
// `max_rows` of them; the ends cut to the clip columns when clipping is on.
// Empty when the rows miss the clip rows.
std::map<int, std::pair<int, int>> circle_spans(int r, int cx, int cy, const ClipBox& clip, int max_rows = 203);

// The outline's pixels; with clipping on only those inside the clip
// rectangle. Empty when the circle's rows miss the clip rows.
std::set<std::pair<int, int>> circle_outline(int r, int cx, int cy, const ClipBox& clip);

// The pixels (x, y) of the 4-connected region of the seed's colour that
// contains the seed, inside the clip rectangle (whether clipping is on or
// not). `colour` gives a pixel's colour, or -1 for a pixel that is not
// video memory (no part of any region). Vertical steps at the right clip
// column are not taken: the fill fills that column without looking above
// or below it (the seed must not lie in it).
std::set<std::pair<int, int>> flood_region(const std::function<int(int, int)>& colour, int x, int y,
                                           const ClipBox& clip);

}  // namespace kit
