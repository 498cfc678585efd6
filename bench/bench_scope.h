// Every benchmark of the program runs in the scope that the test kit gives
// every test (the code-pointer tables as the program found them before its
// first benchmark, no program running, the product's per-test seams reset),
// entered before and again after it, so that it finds and leaves the
// process as every other one does, in any order and with any filter. A
// host_fatal, a host_exit, a program's exit or any other exception that
// leaves a benchmark is reported as that benchmark's error, with its name
// and message; main then ends with status 1 after the others have run.
//
// Register benchmarks with VRNH_BENCHMARK(fn), which takes the same chained
// settings as the library's BENCHMARK(fn); BENCHMARK itself is withdrawn
// here, so that no benchmark runs outside the scope.
#pragma once

#include <benchmark/benchmark.h>

namespace bench_scope {

using bench_fn = void (*)(benchmark::State&);

// Runs fn(st) in the scope; name is its registered name.
void run(benchmark::State& st, const char* name, bench_fn fn);

// The sample count of a benchmark that takes its own samples within one
// iteration (Iterations(1): renders, frames): n at the library's default
// time per benchmark (0.5 s), scaled down as --benchmark_min_time is
// shorter, never below least. A run with a minimal time per benchmark is
// then short for these too; their figures are only worth reading at the
// default.
int samples(int n, int least);

}  // namespace bench_scope

#undef BENCHMARK
#define VRNH_BENCHMARK(fn) VRNH_BENCHMARK_NAMED(fn, VRNH_BENCH_CAT(vrnh_bench_, __COUNTER__))
#define VRNH_BENCH_CAT(a, b) VRNH_BENCH_CAT2(a, b)
#define VRNH_BENCH_CAT2(a, b) a##b
#define VRNH_BENCHMARK_NAMED(fn, var)                                   \
  [[maybe_unused]] static ::benchmark::internal::Benchmark* const var = \
      ::benchmark::RegisterBenchmark(#fn, [](::benchmark::State& st) { ::bench_scope::run(st, #fn, fn); })
