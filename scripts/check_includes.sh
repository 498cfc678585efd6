#!/bin/sh
# The include direction between the folders of src/: each folder includes
# only itself and the folders beneath it, so that no two folders include
# each other. Prints every include that goes the wrong way and fails when
# there is one. A folder that is not in the table below has no place yet:
# any include of another folder from it fails until it is given one.
set -eu
src=${1:-"$(cd "$(dirname "$0")/.." && pwd)/src"}
cd "$src"

find . \( -name '*.cpp' -o -name '*.h' -o -name '*.def' \) -print | sed 's|^\./||' | sort |
  xargs grep -H '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' /dev/null |
  awk '
BEGIN {
  # The folders each folder may include besides itself; the top level
  # (src/*.cpp: start-up and the entry point) sees every folder.
  may["core/host"] = ""
  may["core"] = "core/host"
  may["enhanced"] = "core core/host"
  may["dos"] = "core core/host enhanced"
  may["gfx"] = "core core/host dos enhanced"
  may["sound"] = "core core/host dos"
  may["world"] = "core core/host dos gfx sound enhanced"
  may["sim"] = "core core/host dos gfx sound enhanced world"
  may["flight"] = "core core/host dos gfx sound enhanced world sim"
  # The mission shell generator and flight map use the fixed-point
  # routines (angles, sines, 32-bit vectors) that the 3D world owns.
  may["campaign"] = "core core/host dos gfx sound world"
  may["shell"] = "core core/host dos gfx sound world campaign"
  may["launcher"] = ""
  may["."] = "*"
  # Standalone units shared with the launcher: they include only each
  # other and may be included from every folder.
  n = split("core/gamever.h core/name_match.h enhanced/key_actions.h enhanced/ground_dots.h", l, " ")
  for (i = 1; i <= n; ++i) leaf[l[i]] = 1
  bad = 0
}
function dir_of(path) { return path ~ /\// ? substr(path, 1, match(path, /\/[^\/]*$/) - 1) : "." }
{
  file = substr($0, 1, index($0, ":") - 1)
  inc = $0
  sub(/^[^"]*"/, "", inc)
  sub(/".*$/, "", inc)
  from = dir_of(file)
  to = dir_of(inc)
  self = file
  sub(/\.[a-z]+$/, ".h", self)
  if (self in leaf) {
    if (!(inc in leaf)) { print file " includes " inc ": a shared unit includes only other shared units"; bad = 1 }
    next
  }
  if (to == from || (inc in leaf)) next
  if (!(from in may)) { print file " includes " inc ": " from " has no place in the include order yet"; bad = 1; next }
  if (may[from] == "*") next
  split(may[from], ok, " ")
  for (k in ok) if (ok[k] == to) next
  print file " includes " inc ": " from " may include only " (may[from] == "" ? "itself" : may[from])
  bad = 1
}
END { exit bad }
'
