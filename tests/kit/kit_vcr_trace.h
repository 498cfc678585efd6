// Kit for the recorder's trace: the lines the recorder log file holds
// ("R n ..." for a recorded frame, "P n ..." for a played one, or
// "R n (no player)") and the END line the player writes to standard error
// when a tape ends, parsed into numbers, and the comparison of a recorded
// flight's trace with a replayed one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kit {

// One "R"/"P" line.
struct TraceLine {
  char kind = 0;        // 'R' or 'P'
  uint32_t frame = 0;
  bool player = false;  // false: the "(no player)" form, the fields below 0
  int32_t clk = 0;
  int32_t x = 0, y = 0, alt = 0;
  uint16_t pitch = 0, roll = 0, heading = 0;
  uint32_t rng_sim = 0, rng_general = 0;  // the two generators' hashes, in the line's order
  unsigned end = 0;
  std::string text;     // the line as written, without its newline
};

// The END line of a played tape.
struct TraceEnd {
  std::string tape;
  uint32_t frames = 0, header_frames = 0;
  int32_t clock = 0, header_clock = 0;
  unsigned end_state = 0;
  int player_ended = 0;
};

// Every R/P line of a text (other lines are skipped; a malformed R/P line
// stops the test through ADD_FAILURE and is skipped).
std::vector<TraceLine> trace_parse(const std::string& text);
// The same of a file; a missing file gives no lines.
std::vector<TraceLine> trace_read(const std::string& path);
// The lines of one kind.
std::vector<TraceLine> trace_of(const std::vector<TraceLine>& lines, char kind);
// The last END line of a text (standard error as captured), if any.
std::optional<TraceEnd> trace_end(const std::string& text);

// What a replay must reproduce of a frame: frame number, clock, position,
// attitude, the simulation generator's hash (the first) and the end state.
// The general generator's hash is not compared: drawing draws from it.
bool trace_same_frame(const TraceLine& a, const TraceLine& b);
// Index of the first line where the two traces differ (a line missing from
// the shorter one counts), -1 when they agree line by line.
int trace_first_difference(const std::vector<TraceLine>& a, const std::vector<TraceLine>& b);

}  // namespace kit
