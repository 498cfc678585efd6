/*
 * Turns the recorder's text output into numbers and compares two flights frame by frame. Log text
 * is split into lines, each R or P line is parsed strictly, and trace_of can then separate the
 * kinds before trace_first_difference pairs the lines by position. The END line has a parser of
 * its own, which passes over lines that do not fit where the R/P parser reports them as test
 * failures.
 */
#include "kit/kit_vcr_trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace kit {

namespace {

bool trace_parse_line(const std::string& s, TraceLine& out) {
  if (s.size() < 3 || (s[0] != 'R' && s[0] != 'P') || s[1] != ' ') return false;
  out = TraceLine{};
  out.kind = s[0];
  out.text = s;
  unsigned long frame = 0;
  int used = 0;
  // %n stores how many characters were read and does not count as a conversion. For "R 12 clk=..."
  // used is 2, so the rest starts at index 4, with its leading space.
  if (std::sscanf(s.c_str() + 2, "%lu%n", &frame, &used) != 1) return false;
  out.frame = static_cast<uint32_t>(frame);
  const std::string rest = s.substr(2 + static_cast<size_t>(used));
  if (rest == " (no player)") return true;
  long clk = 0, x = 0, y = 0, alt = 0;
  unsigned pitch = 0, roll = 0, heading = 0, end = 0;
  unsigned long h1 = 0, h2 = 0;
  int tail = -1;
  const int n = std::sscanf(rest.c_str(), " clk=%ld pos=%ld,%ld,%ld att=%u,%u,%u rng=%8lx,%8lx end=%u%n", &clk, &x,
                            &y, &alt, &pitch, &roll, &heading, &h1, &h2, &end, &tail);
  // Ten conversions alone would accept extra text after the end value. tail stays -1 unless the
  // whole format matched, and must equal the length of the rest.
  if (n != 10 || tail != static_cast<int>(rest.size())) return false;
  out.player = true;
  out.clk = static_cast<int32_t>(clk);
  out.x = static_cast<int32_t>(x);
  out.y = static_cast<int32_t>(y);
  out.alt = static_cast<int32_t>(alt);
  out.pitch = static_cast<uint16_t>(pitch);
  out.roll = static_cast<uint16_t>(roll);
  out.heading = static_cast<uint16_t>(heading);
  out.rng_sim = static_cast<uint32_t>(h1);
  out.rng_general = static_cast<uint32_t>(h2);
  out.end = end;
  return true;
}

}  // namespace

std::vector<TraceLine> trace_parse(const std::string& text) {
  std::vector<TraceLine> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // Lines that do not start with the letter and a space are skipped silently; past this point a
    // bad line counts as malformed. ADD_FAILURE marks the test failed but does not leave the
    // function, so the remaining lines are still parsed.
    if (line.size() < 2 || (line[0] != 'R' && line[0] != 'P') || line[1] != ' ') continue;
    TraceLine t;
    if (trace_parse_line(line, t))
      out.push_back(t);
    else
      ADD_FAILURE() << "malformed trace line: " << line;
  }
  return out;
}

std::vector<TraceLine> trace_read(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return {};
  std::ostringstream s;
  s << f.rdbuf();
  return trace_parse(s.str());
}

std::vector<TraceLine> trace_of(const std::vector<TraceLine>& lines, char kind) {
  std::vector<TraceLine> out;
  for (const TraceLine& l : lines)
    if (l.kind == kind) out.push_back(l);
  return out;
}

std::optional<TraceEnd> trace_end(const std::string& text) {
  std::optional<TraceEnd> found;
  std::istringstream in(text);
  std::string line;
  const std::string head = "[vcr] END of ";
  while (std::getline(in, line)) {
    if (line.rfind(head, 0) != 0) continue;
    // The tape name runs to the last ": frames ".
    const size_t colon = line.rfind(": frames ");
    // Searching from the right lets a tape name contain ": frames " itself.
    if (colon == std::string::npos || colon < head.size()) continue;
    TraceEnd e;
    e.tape = line.substr(head.size(), colon - head.size());
    unsigned long f1 = 0, f2 = 0, es = 0;
    long c1 = 0, c2 = 0;
    int pe = 0, tail = -1;
    // As with the frame lines, the six conversions must reach the line's exact end. A line that
    // fails leaves an earlier match in found.
    if (std::sscanf(line.c_str() + colon, ": frames %lu/%lu clock %ld/%ld end_state %lu player_ended %d%n", &f1, &f2,
                    &c1, &c2, &es, &pe, &tail) != 6 ||
        tail != static_cast<int>(line.size() - colon))
      continue;
    e.frames = static_cast<uint32_t>(f1);
    e.header_frames = static_cast<uint32_t>(f2);
    e.clock = static_cast<int32_t>(c1);
    e.header_clock = static_cast<int32_t>(c2);
    e.end_state = static_cast<unsigned>(es);
    e.player_ended = pe;
    found = e;
  }
  return found;
}

// The kind and the text are left out too, so a recorded line can equal a played one.
bool trace_same_frame(const TraceLine& a, const TraceLine& b) {
  return a.frame == b.frame && a.player == b.player && a.clk == b.clk && a.x == b.x && a.y == b.y && a.alt == b.alt &&
         a.pitch == b.pitch && a.roll == b.roll && a.heading == b.heading && a.rng_sim == b.rng_sim && a.end == b.end;
}

// Lines are paired by index, not by frame number. Traces of 5 and 7 lines that agree on the first
// 5 give 5; two empty ones give -1.
int trace_first_difference(const std::vector<TraceLine>& a, const std::vector<TraceLine>& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i)
    if (!trace_same_frame(a[i], b[i])) return static_cast<int>(i);
  return a.size() == b.size() ? -1 : static_cast<int>(n);
}

}  // namespace kit
