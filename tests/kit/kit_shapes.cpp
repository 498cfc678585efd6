/*
 * Computes which pixels a circle or a flood fill should cover, for comparison with what the
 * drawing code produced. Spans and outline share one walk of points around the origin, widen each
 * point horizontally, move it to the centre and apply the clip box. The flood fill works apart
 * from them, as a breadth-first search over a colour function.
 */
#include "kit/kit_shapes.h"

#include <algorithm>
#include <deque>

namespace kit {

std::vector<std::pair<int, int>> circle_points(int r) {
  // The midpoint circle from the top of the circle: a step to the right
  // each time, a step down when the decision value says so.
  std::vector<std::pair<int, int>> out;
  int x = 0, y = r;
  // For r = 2 it starts at -1, so the first step keeps y and the second lowers it: eight points in
  // all. The body runs at least once, so r = 0 gives the centre four times.
  int decision = 3 - 2 * r;
  bool more = true;
  while (more) {
    out.emplace_back(x, -y);
    out.emplace_back(x, y);
    out.emplace_back(y, -x);
    out.emplace_back(y, x);
    const bool down = decision >= 0;
    if (!down) {
      more = x + 1 <= y;
      decision += 4 * x + 6;
    } else {
      // The test and the new decision value both use the old x and y, so they must come before the
      // two updates.
      more = x + 1 <= y - 1;
      decision += 4 * (x - y) + 10;
      y -= 1;
    }
    x += 1;
  }
  return out;
}

int circle_x(int cx, int dx, int side) {
  // Integer division truncates toward zero, hence the separate negative branch: 20 widens to 22,
  // and -4 becomes -5.
  const int wide = dx + (dx >= 0 ? dx / 8 : -((-dx + 7) / 8));
  return side < 0 ? cx - wide : cx + wide;
}

namespace {

bool rows_miss(int r, int cx, int cy, const ClipBox& clip, int& first, int& last) {
  (void)cx;
  first = std::max(cy - r, clip.y1);
  last = std::min(cy + r, clip.y2);
  return last < first;
}

}  // namespace

std::map<int, std::pair<int, int>> circle_spans(int r, int cx, int cy, const ClipBox& clip, int max_rows) {
  std::map<int, std::pair<int, int>> rows;
  int first = 0, last = 0;
  if (rows_miss(r, cx, cy, clip, first, last)) return rows;
  last = std::min(last, first + max_rows - 1);
  for (const auto& [dx, dy] : circle_points(r)) {
    const int y = cy + dy;
    if (y < first || y > last) continue;
    int left = circle_x(cx, dx, -1), right = circle_x(cx, dx, 1);
    if (clip.on) {
      left = std::max(left, clip.x1);
      right = std::min(right, clip.x2);
    }
    // For r = 2 the bottom row is written with dx 0 and then again with dx 1, which stays.
    rows[y] = {left, right};
  }
  return rows;
}

std::set<std::pair<int, int>> circle_outline(int r, int cx, int cy, const ClipBox& clip) {
  std::set<std::pair<int, int>> out;
  int first = 0, last = 0;
  if (rows_miss(r, cx, cy, clip, first, last)) return out;
  for (const auto& [dx, dy] : circle_points(r))
    for (int side : {-1, 1}) {
      const int x = circle_x(cx, dx, side), y = cy + dy;
      if (clip.on && (x < clip.x1 || x > clip.x2 || y < clip.y1 || y > clip.y2)) continue;
      out.emplace(x, y);
    }
  return out;
}

std::set<std::pair<int, int>> flood_region(const std::function<int(int, int)>& colour, int x, int y,
                                           const ClipBox& clip) {
  std::set<std::pair<int, int>> seen;
  auto inside = [&](int px, int py) { return px >= clip.x1 && px <= clip.x2 && py >= clip.y1 && py <= clip.y2; };
  if (!inside(x, y)) return seen;
  const int seed = colour(x, y);
  if (seed < 0) return seen;
  std::deque<std::pair<int, int>> todo{{x, y}};
  seen.emplace(x, y);
  while (!todo.empty()) {
    const auto [px, py] = todo.front();
    todo.pop_front();
    std::vector<std::pair<int, int>> next{{px - 1, py}, {px + 1, py}};
    if (px != clip.x2) {
      next.emplace_back(px, py - 1);
      next.emplace_back(px, py + 1);
    }
    for (const auto& [nx, ny] : next) {
      if (!inside(nx, ny) || seen.count({nx, ny}) || colour(nx, ny) != seed) continue;
      if (ny != py && nx == clip.x2) continue;
      // Marked when queued, not when taken out, so a pixel enters the queue once at most.
      seen.emplace(nx, ny);
      todo.emplace_back(nx, ny);
    }
  }
  return seen;
}

}  // namespace kit
