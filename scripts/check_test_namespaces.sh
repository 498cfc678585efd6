#!/bin/sh
# Every test file of the game's suite keeps its code in a namespace named
# after the file, so that the batch build (VRNH_UNITY_TESTS) can read many
# files into one translation unit. scripts/namespace_tests.py adds it.
set -eu
tests=${1:-$(cd "$(dirname "$0")/../tests" && pwd)}
bad=0
for f in "$tests"/*/test_*.cpp; do
  case "$f" in */launcher/*) continue ;; esac
  dir=$(basename "$(dirname "$f")")
  stem=$(basename "$f" .cpp)
  ns="test_${dir}_${stem#test_}"
  if ! grep -q "^namespace $ns {" "$f" || ! tail -n 1 "$f" | grep -q "^}  // namespace $ns\$"; then
    echo "$f: its code is not in namespace $ns (run scripts/namespace_tests.py)" >&2
    bad=1
  fi
done
exit $bad
