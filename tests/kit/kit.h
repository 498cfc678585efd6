// The shared test kit. Every test builds its small synthetic fixture here:
// a fake platform clock, a headless host, temporary game folders, captured
// output, and independent readers for what the system writes (PNG).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kit {

// host_fatal and host_exit, turned into exceptions by the kit's sinks.
struct Fatal : std::runtime_error {
  explicit Fatal(const std::string& m) : std::runtime_error(m) {}
};
struct Exit {
  int status;
};

// Installs sinks that throw Fatal / Exit instead of ending the process.
void catch_fatal_and_exit();

// Runs f and returns the message of the host_fatal it raised, or
// "(no fatal)" when it returned normally. Needs catch_fatal_and_exit().
template <class F>
std::string fatal_message(F&& f) {
  try {
    f();
  } catch (const Fatal& e) {
    return e.what();
  }
  return "(no fatal)";
}

// Ends this process by SIGALRM once the given seconds have passed. A death
// test's statement starts with it, so that a hang fails within seconds
// instead of blocking the suite.
void die_after(unsigned seconds);
// die_after for a test of the suite's own process: the alarm is called off
// as the guard goes, however the test leaves (a failed ASSERT included), so
// that it never ends a later test.
struct DieAfter {
  explicit DieAfter(unsigned seconds) { die_after(seconds); }
  ~DieAfter() { die_after(0); }
  DieAfter(const DieAfter&) = delete;
  DieAfter& operator=(const DieAfter&) = delete;
};

// Puts back what a test changed as the guard goes, however the test leaves
// (a failed ASSERT, an exception, a row of a table that fails part-way), so
// that no later test starts from it: `back` runs once, from the destructor.
// A setting put back only at the end of a test body is left behind by every
// such way out.
class OnLeave {
 public:
  explicit OnLeave(std::function<void()> back) : back_(std::move(back)) {}
  ~OnLeave() {
    if (back_) back_();
  }
  OnLeave(const OnLeave&) = delete;
  OnLeave& operator=(const OnLeave&) = delete;

 private:
  std::function<void()> back_;
};

// A setting of the system read through `get` and written through `set`
// (host_frame_ticks, host_set_frame_ticks): its value now is set again as
// the guard goes.
template <class Get, class Set>
[[nodiscard]] OnLeave keep_setting(Get get, Set set) {
  return OnLeave([set, before = get()] { set(before); });
}

// A variable of the system (a hook, a switch) with its value now put back
// as the guard goes; the second form gives it `value` meanwhile.
template <class T>
class Keep {
 public:
  explicit Keep(T& var) : var_(var), before_(var) {}
  Keep(T& var, T value) : Keep(var) { var_ = std::move(value); }
  ~Keep() { var_ = before_; }
  Keep(const Keep&) = delete;
  Keep& operator=(const Keep&) = delete;

 private:
  T& var_;
  T before_;
};

// Captures what the process writes to standard error (StderrCapture) or
// standard output (StdoutCapture) while it lives. The stream is given back
// however the test leaves, where a capture ended only at the end of a test
// body would take the output of the tests after it (and gtest's own
// capture, used in its place before, stops the program when it is started
// a second time).
class StreamCapture {
 public:
  ~StreamCapture();
  // Everything written so far (flushes the stream first).
  std::string text();
  StreamCapture(const StreamCapture&) = delete;
  StreamCapture& operator=(const StreamCapture&) = delete;

 protected:
  explicit StreamCapture(int fd);

 private:
  int fd_, saved_fd_ = -1;
  std::string path_;
};
class StderrCapture : public StreamCapture {
 public:
  StderrCapture();
};
class StdoutCapture : public StreamCapture {
 public:
  StdoutCapture();
};

// What f writes to standard error while it runs; the capture ends however
// f leaves.
template <class F>
std::string stderr_of(F&& f) {
  StderrCapture err;
  f();
  return err.text();
}

// What the kit keeps to one test (and the benchmark program to one
// benchmark). Code-pointer registrations are process-wide (the game makes
// them before main and never takes one back): scope_keep takes the tables
// as the program found them before its first test, and every test starts
// from them again (scope_enter), with no program running and the
// per-test fakes and recordings of the product's seams reset. Variables
// set with setenv_for_test get their values back at the test's end
// (scope_leave). The suite's listener calls all three.
void scope_keep();
void scope_enter();
void scope_leave();

// A platform clock that only moves when told to, or when the host sleeps.
struct FakeClock {
  FakeClock();   // installs itself at time 1 s
  ~FakeClock();  // restores the real clock
  static void set(uint64_t ns);
  static void advance(uint64_t ns);
  static uint64_t now();
  static uint64_t slept();  // total nanoseconds the host asked to sleep
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;
};

// Sets an environment variable (null unsets) until the end of the test.
void setenv_for_test(const char* name, const char* value);

// A temporary folder, removed with its contents at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  // Writes a file (creating folders) and returns its path.
  std::filesystem::path write(const std::string& rel, const std::string& bytes) const;
  std::string read(const std::string& rel) const;
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

 private:
  std::filesystem::path path_;
};

// The host started headless (dummy video and audio drivers) on a temporary
// game folder, with throwing fatal/exit sinks and the game's own calls from
// the host (game_attach_host); shut down at the end.
class HeadlessHost {
 public:
  explicit HeadlessHost(int scale = 3, bool aspect43 = true);
  ~HeadlessHost();
  const TempDir& game_dir() const { return dir_; }
  HeadlessHost(const HeadlessHost&) = delete;
  HeadlessHost& operator=(const HeadlessHost&) = delete;

 private:
  TempDir dir_;
};

// The host with a real window (the platform's own video driver, for runs
// under a virtual X server). available() is false when there is no display.
class WindowHost {
 public:
  explicit WindowHost(int scale = 3, bool aspect43 = true);
  ~WindowHost();
  bool available() const { return ok_; }
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

 private:
  TempDir dir_;
  bool ok_ = false;
};

// A decoded PNG file: RGB bytes, 3 per pixel, rows top to bottom.
struct Image {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
};
// Reads a PNG with the platform's PNG library; throws on any error.
Image png_read(const std::string& path);

// Runs the game program as a child process; returns its exit status with
// standard output and standard error captured.
struct RunResult {
  int status = -1;
  std::string out, err;
};
RunResult run_game(const std::vector<std::string>& args,
                   const std::vector<std::pair<std::string, std::string>>& env = {});
// The same for the probe build of the game program (core/game_probe.cpp):
// the program's whole start-up, chain and end on the programs of
// probe_release_rows (kit_stdlib.h).
RunResult run_game_probe(const std::vector<std::string>& args,
                         const std::vector<std::pair<std::string, std::string>>& env = {});

}  // namespace kit
