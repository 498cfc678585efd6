#!/bin/sh
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build/fuzz and runs one target, or every
# target, for a bounded time each.
#   scripts/fuzz.sh TARGET SECONDS    e.g. scripts/fuzz.sh exe 60
#   scripts/fuzz.sh all SECONDS
#   VRNH_FUZZ_DIR=build/asan/fuzz scripts/fuzz.sh all SECONDS
# The corpus of each target grows in build/fuzz/corpus/TARGET; a crashing
# input is left in build/fuzz/artifacts/TARGET and the script fails.
set -eu
if [ $# -ne 2 ] && [ "${1:-}" != --one ]; then
  echo "usage: $0 TARGET|all SECONDS" >&2
  exit 2
fi
top=$(cd "$(dirname "$0")/.." && pwd)
# VRNH_FUZZ_DIR names a folder of targets already built (the sanitizer
# build's, configured with VRNH_FUZZ); else the fuzz project is built here.
dir="${VRNH_FUZZ_DIR:-$top/build/fuzz}"

# One target for a bounded time (also how "all" runs each of its targets).
run_one() {
  t=$1
  bin="$dir/fuzz_$t"
  [ -x "$bin" ] || { echo "no fuzz target $t" >&2; return 2; }
  corpus="$dir/corpus/$t"
  artifacts="$dir/artifacts/$t"
  mkdir -p "$corpus" "$artifacts"
  # A target may seed its corpus with valid inputs; -runs=0 keeps one that
  # does not from fuzzing here.
  if [ -z "$(ls -A "$corpus")" ]; then
    VRNH_FUZZ_SEEDS="$corpus" "$bin" -runs=0 >/dev/null 2>&1 || true
  fi
  log="$dir/fuzz_$t.log"
  status=0
  "$bin" -max_total_time="$2" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "$corpus" >"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    tail -n 30 "$log"
    echo "fuzz $t failed (status $status); inputs in $artifacts, log in $log" >&2
    return 1
  fi
  echo "== fuzz $t for $2 s: $(grep -m1 'stat::number_of_executed_units' "$log" | sed 's/.*: *//') runs"
}

if [ "$1" = --one ]; then
  run_one "$2" "$3"
  exit $?
fi

if [ -z "${VRNH_FUZZ_DIR:-}" ]; then
  cxx=${FUZZ_CXX:-clang++}
  cmake -S "$top/fuzz" -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
  ninja -C "$dir"
fi

if [ "$1" = all ]; then
  # Each target runs on a core of its own, every target for the full time.
  jobs=${VRNH_FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}
  (cd "$top/fuzz" && ls fuzz_*.cpp | sed 's/^fuzz_//; s/\.cpp$//') |
    xargs -P "$jobs" -I{} "$0" --one {} "$2"
else
  run_one "$1" "$2"
fi
