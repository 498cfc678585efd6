#!/bin/sh
# Builds the game program (installing what it needs on Debian 12) and starts
# it with the given options, e.g. ./run.sh --game-dir ~/games/varnholt
set -eu
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/setup.sh"
cmake -S "$top" -B "$top/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVRNH_TESTS=OFF -DVRNH_BENCH=OFF >/dev/null
ninja -C "$top/build/release" vrnh-enhanced vrnh-launcher
exec "$top/build/release/vrnh-enhanced" "$@"
