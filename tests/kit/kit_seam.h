// Kit for the flight program's table of outside routines (flight/kv_seam.h):
// a recorder that takes the whole table's place while it lives and logs
// every call as "name arg arg ..." (arguments in decimal, signed as
// declared), in order. Calls answer 1 (a text routine its own name) unless
// the test sets a result; a routine the test names with pass() is also run
// for real (its result is then the answer), and on() runs the test's code
// at the call (to plant what the routine would have left).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kit {

class SeamRecorder {
 public:
  SeamRecorder();
  ~SeamRecorder();  // puts the game's table back
  SeamRecorder(const SeamRecorder&) = delete;
  SeamRecorder& operator=(const SeamRecorder&) = delete;

  const std::vector<std::string>& log() const;
  void clear();
  // The calls of one routine ("name" or "name args...") in order.
  std::vector<std::string> of(const std::string& name) const;
  // Position of the first log line that is `line` or starts with
  // `line` + " "; -1 when there is none.
  int find(const std::string& line) const;
  // The numbers of the last log line ("name a b c"), for a hook that acts
  // on the call it was run for.
  std::vector<int64_t> last_args() const;

  void result(const std::string& name, int64_t value);
  void pass(const std::string& name);
  // Every routine the game's table holds for real is run (still logged);
  // fake() takes one back to an answer of the test's.
  void pass_built();
  void fake(const std::string& name);
  void on(const std::string& name, std::function<void()> fn);
};

// The routine a log line names (its first word).
std::string seam_routine(const std::string& line);
// Where the log leaves the order of `names` (each found after the one
// before it, by routine): "" when it keeps it, else the first name
// missing and the line after which it was looked for.
std::string seam_order_gap(const std::vector<std::string>& log, const std::vector<std::string>& names);

}  // namespace kit
