#!/bin/sh
# Installs the Debian packages the project needs, when any is missing.
set -eu
pkgs="build-essential cmake ninja-build pkg-config libsdl2-dev libadplug-dev libwxgtk3.2-dev
      libgtest-dev libbenchmark-dev libpng-dev zlib1g-dev xvfb xauth clang libclang-rt-14-dev ccache python3"
missing=""
for p in $pkgs; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "installing:$missing"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
$sudo apt-get update -qq
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
