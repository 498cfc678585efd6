#include "kit/kit.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>

#include "core/codeptr.h"
#include "core/ems.h"
#include "core/host/host.h"
#include "core/host/host_test.h"
#include "core/prog.h"
#include "sim/bombs.h"
#include "sim/bullet_fly.h"
#include "sim/damage_apply.h"
#include "sim/death.h"
#include "sim/engines.h"
#include "flight/advice.h"
#include "flight/kv_seam.h"
#include "flight/vcr_trace.h"
#include "sim/flight_calls.h"
#include "sim/guns.h"
#include "sim/near_grid.h"
#include "sim/rockets.h"
#include "sim/scenario_build.h"
#include "sim/scenario_scan.h"
#include "sim/shell_calls.h"
#include "sim/surface_impacts.h"
#include "sim/torpedoes.h"
#include "world/draw_object_test.h"
#include "world/render_scene_test.h"
#include "startup.h"

namespace kit {

namespace {

// Variables setenv_for_test changed in this test, with their values before.
std::vector<std::pair<std::string, std::optional<std::string>>> g_env_before;

void put_env(const char* name, const char* value) {
  if (value)
    ::setenv(name, value, 1);
  else
    ::unsetenv(name);
}

// The watchdog. The game's suite runs as one process (in shards under the
// sanitizers) with no bound per test: a test that loops for ever would
// spin until the continuous integration's own limit ends the job, naming
// nothing. A test running longer than this ends the test program with a
// failure status and the test's name. The slowest test takes under a
// minute in the sanitizer build (54 s, in shards on a busy machine); ctest
// gives a test of its own process the same 300 s. VRNH_TEST_WATCHDOG=N
// sets N seconds, 0 none (a debugger's pause counts too).
constexpr unsigned WATCHDOG_SECONDS = 300;
// A timer of its own on the monotonic clock, with a real-time signal:
// alarm() stays the tests' own (kit::DieAfter). A death test's child arms
// none (a forked one inherits no timer, and Google Test forwards no events
// to the listeners of one started afresh): its parent's watchdog bounds
// the test, the child's run included.
timer_t g_watchdog{};
bool g_watchdog_made = false;
unsigned g_watchdog_seconds = WATCHDOG_SECONDS;
// What the watchdog writes, put together as each test starts: the signal
// handler makes only async-signal-safe calls. It writes to the standard
// error the program started with, kept aside: a test capturing its own
// (kit::StderrCapture, a death test) would swallow the name.
char g_watchdog_text[768];
size_t g_watchdog_length = 0;
int g_watchdog_fd = STDERR_FILENO;

void watchdog_fires(int) {
  const ssize_t written = ::write(g_watchdog_fd, g_watchdog_text, g_watchdog_length);
  (void)written;
  ::_exit(EXIT_FAILURE);
}

void watchdog_make() {
  if (const char* env = std::getenv("VRNH_TEST_WATCHDOG"))
    g_watchdog_seconds = static_cast<unsigned>(std::strtoul(env, nullptr, 10));
  if (g_watchdog_seconds == 0) return;
  struct sigaction act {};
  act.sa_handler = watchdog_fires;
  sigemptyset(&act.sa_mask);
  sigevent ev{};
  ev.sigev_notify = SIGEV_SIGNAL;
  ev.sigev_signo = SIGRTMIN;
  if (::sigaction(SIGRTMIN, &act, nullptr) != 0 || ::timer_create(CLOCK_MONOTONIC, &ev, &g_watchdog) != 0) {
    std::fprintf(stderr, "the tests' watchdog could not be set up: tests run without a bound\n");
    return;
  }
  const int fd = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (fd >= 0) g_watchdog_fd = fd;
  g_watchdog_made = true;
}

void watchdog_set(unsigned seconds) {
  if (!g_watchdog_made) return;
  itimerspec when{};
  when.it_value.tv_sec = static_cast<time_t>(seconds);
  ::timer_settime(g_watchdog, 0, &when, nullptr);
}

void watchdog_arm(const ::testing::TestInfo& test) {
  if (!g_watchdog_made) return;
  const int n = std::snprintf(g_watchdog_text, sizeof g_watchdog_text,
                              "\n[ WATCHDOG ] %s.%s ran longer than %u s (a loop without end?): the test program stops\n",
                              test.test_suite_name(), test.name(), g_watchdog_seconds);
  g_watchdog_length = n < 0 ? 0 : std::min(static_cast<size_t>(n), sizeof g_watchdog_text - 1);
  watchdog_set(g_watchdog_seconds);
}

// The gtest side of the scope below: every test of the suite runs in it,
// under the watchdog from its start to its end.
class TestScope : public ::testing::EmptyTestEventListener {
  void OnTestProgramStart(const ::testing::UnitTest&) override {
    scope_keep();
    watchdog_make();
  }
  void OnTestStart(const ::testing::TestInfo& test) override {
    watchdog_arm(test);
    scope_enter();
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    watchdog_set(0);
    scope_leave();
  }
};
const bool test_scope_listened = (::testing::UnitTest::GetInstance()->listeners().Append(new TestScope), true);

}  // namespace

void scope_keep() { codeptr_test_keep(); }

void scope_enter() {
  codeptr_test_restore();
  prog_leave();  // no program runs, as at the start of a process
  ems_test_fail_host_alloc_after(-1);             // host memory for EMS pages never runs out unless a test says so
  scenario_table_pool_set(SCAN_POOL_NOT_PORTED);  // the scan's shape-table pool, planted per test
  advice_takeoff_priority_set(ADVICE_PRIORITY_NOT_PORTED);  // the take-off advice's priority, planted per test
  scenario_calls_reset();                         // world building's outside calls, faked per test
  shell_calls_reset();                            // the flight shell's messages and scoring, recorded per test
  flight_calls_reset();                           // the flight shell's radio, end, warnings and view, recorded per test
  kv_seam_reset();                                // the flight program's outside routines, recorded per test
  vcr_switches_reset();                           // the recorder's environment switches, read again per test
  scene_draw_fns_reset();                         // the scene's shape drawers, recorded per test
  render_scene_fns_reset();                       // the frame's sun-glare test, faked per test
  prox_sound_reset();                             // the collision sound, recorded per test
  gun_sound_reset();                              // the guns' sounds, recorded per test
  bullet_calls_reset();                           // the bullets' hit tests and impacts, faked per test
  engine_calls_reset();                           // the engine model's sound, fades and messages, recorded per test
  death_sound_reset();                            // the on-fire sound, recorded per test
  impacts_sound_reset();                          // the crash sounds, recorded per test
  bomb_calls_reset();                             // the bombs' sounds, hit tests and impacts, faked per test
  rocket_calls_reset();                           // the rockets' hit tests and impacts, faked per test
  torp_calls_reset();                             // the torpedoes' hit tests and impacts, faked per test
  damage_calls_reset();                           // damage application's outer calls, recorded per test
}

void scope_leave() {
  for (auto it = g_env_before.rbegin(); it != g_env_before.rend(); ++it)
    put_env(it->first.c_str(), it->second ? it->second->c_str() : nullptr);
  g_env_before.clear();
}

void catch_fatal_and_exit() {
  host_test_set_fatal_sink([](const char* m) { throw Fatal(m); });
  host_test_set_exit_sink([](int s) { throw Exit{s}; });
}

void die_after(unsigned seconds) { ::alarm(seconds); }

namespace {
uint64_t g_fake_now = 0;
uint64_t g_fake_slept = 0;
}  // namespace

FakeClock::FakeClock() {
  g_fake_now = 1'000'000'000;
  g_fake_slept = 0;
  host_test_set_clock([] { return g_fake_now; },
                      [](uint64_t ns) {
                        g_fake_now += ns;
                        g_fake_slept += ns;
                      });
}
FakeClock::~FakeClock() { host_test_set_clock(nullptr, nullptr); }
void FakeClock::set(uint64_t ns) { g_fake_now = ns; }
void FakeClock::advance(uint64_t ns) { g_fake_now += ns; }
uint64_t FakeClock::now() { return g_fake_now; }
uint64_t FakeClock::slept() { return g_fake_slept; }

void setenv_for_test(const char* name, const char* value) {
  const char* before = std::getenv(name);
  g_env_before.emplace_back(name, before ? std::optional<std::string>(before) : std::nullopt);
  put_env(name, value);
}

StreamCapture::StreamCapture(int fd) : fd_(fd) {
  char tmpl[] = "/tmp/vrnh-capture-XXXXXX";
  const int file = ::mkstemp(tmpl);
  if (file < 0) throw std::runtime_error("mkstemp failed");
  path_ = tmpl;
  std::fflush(fd_ == STDOUT_FILENO ? stdout : stderr);
  saved_fd_ = ::dup(fd_);
  ::dup2(file, fd_);
  ::close(file);
}
StreamCapture::~StreamCapture() {
  std::fflush(fd_ == STDOUT_FILENO ? stdout : stderr);
  ::dup2(saved_fd_, fd_);
  ::close(saved_fd_);
  ::unlink(path_.c_str());
}
std::string StreamCapture::text() {
  std::fflush(fd_ == STDOUT_FILENO ? stdout : stderr);
  std::ifstream f(path_, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}
StderrCapture::StderrCapture() : StreamCapture(STDERR_FILENO) {}
StdoutCapture::StdoutCapture() : StreamCapture(STDOUT_FILENO) {}

TempDir::TempDir() {
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path();
  for (;;) {
    path_ = base / ("vrnh-test-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    if (std::filesystem::create_directory(path_)) break;
  }
}
TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}
std::filesystem::path TempDir::write(const std::string& rel, const std::string& bytes) const {
  auto p = path_ / rel;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return p;
}
std::string TempDir::read(const std::string& rel) const {
  std::ifstream f(path_ / rel, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

HeadlessHost::HeadlessHost(int scale, bool aspect43) {
  setenv_for_test("SDL_VIDEO_DRIVER", "dummy");
  setenv_for_test("SDL_AUDIO_DRIVER", "dummy");
  catch_fatal_and_exit();
  host_test_reset();
  game_attach_host();
  if (!host_init(dir_.str().c_str(), scale, false, aspect43)) throw Fatal("host_init failed");
}
HeadlessHost::~HeadlessHost() { host_shutdown(); }

WindowHost::WindowHost(int scale, bool aspect43) {
  if (!std::getenv("DISPLAY")) return;
  setenv_for_test("SDL_VIDEO_DRIVER", nullptr);
  setenv_for_test("SDL_VIDEODRIVER", nullptr);
  setenv_for_test("SDL_AUDIO_DRIVER", "dummy");
  catch_fatal_and_exit();
  host_test_reset();
  game_attach_host();
  ok_ = host_init(dir_.str().c_str(), scale, false, aspect43);
}
WindowHost::~WindowHost() {
  if (ok_) host_shutdown();
}

Image png_read(const std::string& path) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str()))
    throw std::runtime_error("png: " + std::string(img.message));
  img.format = PNG_FORMAT_RGB;
  Image out;
  out.w = static_cast<int>(img.width);
  out.h = static_cast<int>(img.height);
  out.rgb.resize(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, out.rgb.data(), 0, nullptr))
    throw std::runtime_error("png: " + std::string(img.message));
  return out;
}

namespace {

RunResult run_program(const std::string& exe, const std::vector<std::string>& args,
                      const std::vector<std::pair<std::string, std::string>>& env) {
  TempDir io;
  auto out_path = io.path() / "out";
  auto err_path = io.path() / "err";
  pid_t pid = ::fork();
  if (pid == 0) {
    std::FILE* o = std::freopen(out_path.c_str(), "w", stdout);
    std::FILE* e = std::freopen(err_path.c_str(), "w", stderr);
    if (!o || !e) ::_exit(127);
    ::setenv("SDL_VIDEO_DRIVER", "dummy", 1);
    ::setenv("SDL_AUDIO_DRIVER", "dummy", 1);
    for (auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
    std::vector<char*> argv;
    std::string argv0 = exe;
    argv.push_back(argv0.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(exe.c_str(), argv.data());
    ::_exit(127);
  }
  int st = 0;
  ::waitpid(pid, &st, 0);
  RunResult r;
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  std::ifstream fo(out_path), fe(err_path);
  std::ostringstream so, se;
  so << fo.rdbuf();
  se << fe.rdbuf();
  r.out = so.str();
  r.err = se.str();
  return r;
}

}  // namespace

RunResult run_game(const std::vector<std::string>& args,
                   const std::vector<std::pair<std::string, std::string>>& env) {
  return run_program(VRNH_GAME_EXE_PATH, args, env);
}

RunResult run_game_probe(const std::vector<std::string>& args,
                         const std::vector<std::pair<std::string, std::string>>& env) {
  return run_program(VRNH_GAME_PROBE_PATH, args, env);
}

}  // namespace kit
