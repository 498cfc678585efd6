#!/bin/sh
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build/fuzz and runs one target, or every
# target, for a bounded time each.
#   scripts/fuzz.sh TARGET SECONDS    e.g. scripts/fuzz.sh exe 60
#   scripts/fuzz.sh all SECONDS
# The corpus of each target grows in build/fuzz/corpus/TARGET; a crashing
# input is left in build/fuzz/artifacts/TARGET and the script fails.
set -eu
if [ $# -ne 2 ]; then
  echo "usage: $0 TARGET|all SECONDS" >&2
  exit 2
fi
top=$(cd "$(dirname "$0")/.." && pwd)
dir="$top/build/fuzz"
cxx=${FUZZ_CXX:-clang++}
cmake -S "$top/fuzz" -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
ninja -C "$dir"

if [ "$1" = all ]; then
  targets=$(cd "$top/fuzz" && ls fuzz_*.cpp | sed 's/^fuzz_//; s/\.cpp$//')
else
  targets=$1
fi
for t in $targets; do
  bin="$dir/fuzz_$t"
  [ -x "$bin" ] || { echo "no fuzz target $t" >&2; exit 2; }
  corpus="$dir/corpus/$t"
  artifacts="$dir/artifacts/$t"
  mkdir -p "$corpus" "$artifacts"
  # A target may seed its corpus with valid inputs; -runs=0 keeps one that
  # does not from fuzzing here.
  if [ -z "$(ls -A "$corpus")" ]; then
    VRNH_FUZZ_SEEDS="$corpus" "$bin" -runs=0 >/dev/null 2>&1 || true
  fi
  echo "== fuzz $t for $2 s"
  log="$dir/fuzz_$t.log"
  status=0
  "$bin" -max_total_time="$2" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "$corpus" >"$log" 2>&1 || status=$?
  tail -n 30 "$log"
  if [ "$status" -ne 0 ]; then
    echo "fuzz $t failed (status $status); inputs in $artifacts, log in $log" >&2
    exit 1
  fi
done
