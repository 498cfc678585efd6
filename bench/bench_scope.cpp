// The benchmark program's main and the scope every benchmark runs in
// (bench_scope.h).
#include "bench_scope.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <stdexcept>
#include <string>

#include "core/codeptr.h"
#include "core/host/host_test.h"
#include "core/prog.h"
#ifdef VRNH_BENCH_HAS_KIT
#include "kit/kit.h"
#endif

namespace bench_scope {

namespace {

// The benchmarks that reported an error, each with its message (a deque:
// a message handed to the library stays where it is).
std::deque<std::string> g_failed;

#ifdef VRNH_BENCH_HAS_KIT
void keep() { kit::scope_keep(); }
void enter() {
  kit::scope_enter();
  kit::catch_fatal_and_exit();
}
void leave() {
  kit::scope_leave();
  kit::scope_enter();
}
#else
// Without the kit only the benchmarks that need none are built: the
// registry and the running program are all they change.
struct stopped : std::runtime_error {
  using std::runtime_error::runtime_error;
};
void keep() { codeptr_test_keep(); }
void enter() {
  codeptr_test_restore();
  prog_leave();
  host_test_set_fatal_sink([](const char* m) { throw stopped(m); });
  host_test_set_exit_sink([](int s) { throw stopped("host_exit(" + std::to_string(s) + ")"); });
}
void leave() { enter(); }
#endif

// --benchmark_min_time's seconds, or the library's default.
constexpr double DEFAULT_MIN_TIME = 0.5;
double g_min_time = DEFAULT_MIN_TIME;

void read_min_time(int argc, char** argv) {
  const std::string flag = "--benchmark_min_time=";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind(flag, 0) != 0) continue;
    char* end = nullptr;
    const double t = std::strtod(a.c_str() + flag.size(), &end);
    // A count of iterations ("100x", later versions of the library) sets
    // no time.
    if (end != a.c_str() + flag.size() && *end != 'x' && t > 0) g_min_time = t;
  }
}

// What left the benchmark, as a message; "" when nothing did.
std::string call(benchmark::State& st, bench_fn fn) {
  try {
    fn(st);
    return "";
#ifdef VRNH_BENCH_HAS_KIT
  } catch (const kit::Exit& e) {
    return "host_exit(" + std::to_string(e.status) + ")";
#endif
  } catch (const prog_exit_unwind& e) {
    return "the running program exited with code " + std::to_string(e.code);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "an exception of an unknown type";
  }
}

// Lists the benchmarks that failed on stderr; 1 when there was one.
int report() {
  for (const std::string& f : g_failed) std::fprintf(stderr, "benchmark failed: %s\n", f.c_str());
  return g_failed.empty() ? 0 : 1;
}

}  // namespace

void run(benchmark::State& st, const char* name, bench_fn fn) {
  enter();
  const std::string stopped = call(st, fn);
  leave();
  if (!stopped.empty()) {
    g_failed.push_back(std::string(name) + " stopped: " + stopped);
    st.SkipWithError(g_failed.back().c_str());
  } else if (st.error_occurred()) {
    g_failed.push_back(std::string(name) + " reported an error");
  }
}

int samples(int n, int least) {
  const double scaled = static_cast<double>(n) * std::min(1.0, g_min_time / DEFAULT_MIN_TIME);
  return std::max(least, static_cast<int>(scaled));
}

}  // namespace bench_scope

int main(int argc, char** argv) {
  // What the static initialisers registered: every benchmark starts from it.
  bench_scope::keep();
  bench_scope::read_min_time(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return bench_scope::report();
}
