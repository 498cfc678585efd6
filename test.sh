#!/bin/sh
# Builds and runs the whole test suite twice: a normal build, and a build with
# AddressSanitizer and UndefinedBehaviorSanitizer. Installs what it needs on
# Debian 12. Window tests run under a virtual X server. The normal build's
# game suite runs as one process in a random order, then its benchmark
# program once with a minimal time per benchmark; the sanitizer build's
# suite runs in a process per core; then every fuzz target, built with the
# sanitizer build, runs for a few seconds.
set -eu
top=$(cd "$(dirname "$0")" && pwd)
# Work trees at other paths still share the compiler cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$top}"
"$top/scripts/setup.sh"
jobs=$(nproc 2>/dev/null || echo 2)
# Each stage's heading says how long the run has taken so far, so that a
# slow stage shows against the time the continuous integration allows.
start=$(date +%s)
at() { echo "$(( $(date +%s) - start )) s"; }
# Both builds compile the test files in batches (VRNH_UNITY_TESTS): a whole
# build costs a third of the time it takes file by file.
for kind in check asan; do
  dir="$top/build/$kind"
  if [ "$kind" = asan ]; then
    # clang's undefined-behaviour checks see signed overflow in products of
    # 16-bit operands that GCC narrows away; a second compiler also keeps
    # the code free of its warnings. Line tables are all the sanitizers'
    # reports need. The fuzz targets are built with it, from its own
    # objects (VRNH_FUZZ).
    cmake -S "$top" -B "$dir" -G Ninja -DVRNH_WERROR=ON -DCMAKE_BUILD_TYPE=Debug -DVRNH_SANITIZE=ON -DVRNH_UNITY_TESTS=ON \
      -DVRNH_FUZZ=ON \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_C_FLAGS_DEBUG="-O0 -gline-tables-only" -DCMAKE_CXX_FLAGS_DEBUG="-O0 -gline-tables-only" >/dev/null
  else
    # Optimised as released, without debug information: a third of the
    # compile time and most of the link time go to it.
    cmake -S "$top" -B "$dir" -G Ninja -DVRNH_WERROR=ON -DCMAKE_BUILD_TYPE=Release -DVRNH_UNITY_TESTS=ON \
      -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" >/dev/null
  fi
  echo "== build ($kind), at $(at)"
  ninja -C "$dir"
  echo "== tests ($kind build), at $(at)"
  if [ "$kind" = check ]; then
    # The game's suite runs below, whole, in one process; here every other
    # test.
    (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 300 -LE game_suite)
  else
    # Under the sanitizers the game's suite runs as one process per core,
    # each a shard of it (their start-up under the sanitizers costs more
    # than most tests); every other test runs as usual.
    (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 300 -LE game_suite)
    echo "== the game's suite in $jobs shards ($kind build), at $(at)"
    pids=""
    i=0
    while [ "$i" -lt "$jobs" ]; do
      # (The window tests ran above, under a virtual X server of their own.)
      GTEST_TOTAL_SHARDS=$jobs GTEST_SHARD_INDEX=$i SDL_VIDEO_DRIVER=dummy SDL_AUDIO_DRIVER=dummy \
        LSAN_OPTIONS="suppressions=$top/tests/lsan.supp" \
        "$dir/tests/vrnh_tests" --gtest_brief=1 "--gtest_filter=-RealWindow.*" &
      pids="$pids $!"
      i=$((i + 1))
    done
    failed=0
    for pid in $pids; do
      wait "$pid" || failed=1
    done
    [ "$failed" -eq 0 ] || { echo "the game's suite failed ($kind build)" >&2; exit 1; }
  fi
  if [ "$kind" = check ]; then
    # The game runs its three programs in one process: the whole suite runs
    # as one process in a random order, so that no test leans on a process
    # of its own (the sanitizer build runs it in shards, each a process).
    # The seed is printed; VRNH_TEST_SEED repeats one.
    seed=${VRNH_TEST_SEED:-$(( $(od -An -N2 -tu2 /dev/urandom) % 99999 + 1 ))}
    echo "== tests in one process, shuffled (seed $seed), at $(at)"
    shuffled="--gtest_shuffle --gtest_random_seed=$seed --gtest_brief=1"
    # shellcheck disable=SC2086
    if command -v xvfb-run >/dev/null; then
      SDL_AUDIO_DRIVER=dummy xvfb-run -a -s "-screen 0 1600x1200x24" "$dir/tests/vrnh_tests" $shuffled
    else
      SDL_VIDEO_DRIVER=dummy SDL_AUDIO_DRIVER=dummy "$dir/tests/vrnh_tests" $shuffled "--gtest_filter=-RealWindow.*"
    fi
    # shellcheck disable=SC2086
    "$dir/tests/vrnh_launcher_tests" $shuffled
    # Every benchmark, in one process, in a random order, with a
    # minimal time each: the figures are not read here, but a benchmark
    # that stops or reports an error fails the run (the program lists
    # them, and its output shows the order they ran in).
    echo "== benchmarks with a minimal time each, at $(at)"
    if ! SDL_VIDEO_DRIVER=dummy SDL_AUDIO_DRIVER=dummy "$dir/bench/vrnh_bench" --benchmark_min_time=0.001 \
      --benchmark_enable_random_interleaving=true >"$dir/bench/quick_run.txt"; then
      cat "$dir/bench/quick_run.txt"
      echo "the benchmark program failed ($kind build)" >&2
      exit 1
    fi
  fi
done
# Every fuzz target for a few seconds, under AddressSanitizer and
# UndefinedBehaviorSanitizer. The stage has the same wall time on any
# machine: 20 s a target on 8 cores or more, proportionally less on fewer
# (5 s at the least), so a 2-core machine keeps within its time.
fuzz_seconds=$((jobs >= 8 ? 20 : jobs * 20 / 8))
[ "$fuzz_seconds" -ge 5 ] || fuzz_seconds=5
echo "== fuzz targets, at $(at)"
# They were built with the sanitizer build, from its objects.
VRNH_FUZZ_DIR="$top/build/asan/fuzz" "$top/scripts/fuzz.sh" all "${VRNH_FUZZ_SECONDS:-$fuzz_seconds}"
echo "== all passed, at $(at)"
