#!/bin/sh
# Builds and runs the whole test suite twice: a normal build, and a build with
# AddressSanitizer and UndefinedBehaviorSanitizer. Installs what it needs on
# Debian 12. Window tests run under a virtual X server; then every fuzz
# target runs for a few seconds.
set -eu
top=$(cd "$(dirname "$0")" && pwd)
# Work trees at other paths still share the compiler cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$top}"
"$top/scripts/setup.sh"
jobs=$(nproc 2>/dev/null || echo 2)
for kind in check asan; do
  dir="$top/build/$kind"
  if [ "$kind" = asan ]; then
    # clang's undefined-behaviour checks see signed overflow in products of
    # 16-bit operands that GCC narrows away; a second compiler also keeps
    # the code free of its warnings.
    extra="-DCMAKE_BUILD_TYPE=Debug -DVRNH_SANITIZE=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++"
  else
    extra="-DCMAKE_BUILD_TYPE=RelWithDebInfo"
  fi
  # shellcheck disable=SC2086
  cmake -S "$top" -B "$dir" -G Ninja -DVRNH_WERROR=ON $extra >/dev/null
  ninja -C "$dir"
  echo "== tests ($kind build)"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 300)
done
# Every fuzz target for a few seconds, under AddressSanitizer and
# UndefinedBehaviorSanitizer.
echo "== fuzz targets"
"$top/scripts/fuzz.sh" all "${VRNH_FUZZ_SECONDS:-20}"
