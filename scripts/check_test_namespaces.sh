#!/bin/sh
# Every test file of the game's suite and every benchmark file keeps its code
# in a namespace named after the file, so that the batch build
# (VRNH_UNITY_TESTS) can read many files into one translation unit.
# scripts/namespace_tests.py adds it.
set -eu
top=${1:-$(cd "$(dirname "$0")/.." && pwd)}
bad=0
check() {
  if ! grep -q "^namespace $2 {" "$1" || ! grep -q "^}  // namespace $2\$" "$1"; then
    echo "$1: its code is not in namespace $2 (run scripts/namespace_tests.py)" >&2
    bad=1
  fi
}
for f in "$top"/tests/*/test_*.cpp; do
  case "$f" in */launcher/*) continue ;; esac
  dir=$(basename "$(dirname "$f")")
  stem=$(basename "$f" .cpp)
  check "$f" "test_${dir}_${stem#test_}"
done
for f in "$top"/bench/bench_*.cpp; do
  check "$f" "$(basename "$f" .cpp)"
done
exit $bad
