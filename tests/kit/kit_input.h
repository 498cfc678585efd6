// Test kit for the host's input side: what reaches the keyboard and mouse
// callbacks (with the emulated time of each delivery), pumping to an exact
// emulated time, and environment variables restored after the test.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace kit {

// Installs the keyboard-byte callback while it lives; bytes accumulate.
class KeyCapture {
 public:
  KeyCapture();
  ~KeyCapture();
  // The bytes delivered so far, then forgets them.
  std::vector<uint8_t> take();
  // host_ns() at each delivery not yet taken.
  const std::vector<uint64_t>& times() const;
  KeyCapture(const KeyCapture&) = delete;
  KeyCapture& operator=(const KeyCapture&) = delete;
};

// Builds an expected byte list from hex text, e.g. bytes("E0 4B E0 CB").
std::vector<uint8_t> bytes(const std::string& hex);

struct MouseReport {
  int x = 0, y = 0, buttons = 0;
  uint64_t ns = 0;  // host_ns() at the report; not compared
  bool operator==(const MouseReport& o) const { return x == o.x && y == o.y && buttons == o.buttons; }
};
void PrintTo(const MouseReport& r, std::ostream* os);

// Installs the mouse callback while it lives; reports accumulate.
class MouseCapture {
 public:
  MouseCapture();
  ~MouseCapture();
  std::vector<MouseReport> take();
  MouseCapture(const MouseCapture&) = delete;
  MouseCapture& operator=(const MouseCapture&) = delete;
};

// Pumps until the emulated clock has reached ns, then pumps once at that
// time (an item due at ns is carried out by that last pump).
void pump_until(uint64_t ns);

// Sets (or with null unsets) an environment variable and restores the old
// value at the end of the scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace kit
