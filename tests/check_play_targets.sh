#!/usr/bin/env bash
# What ./scripts/play builds (the target kest_play) is the game, its modules, kesttool and the
# engine's libraries: no test program, test module or benchmark. Read from the target graph
# the Makefile generator writes (CMakeFiles/Makefile2), or from what Ninja says kest_play is
# built from (every target's objects lie in its <target>.dir folder).
# Usage: check_play_targets.sh <build folder>
set -euo pipefail
graph=$1/CMakeFiles/Makefile2
if [ -f "$1/build.ninja" ]; then
  ninja=$(sed -n 's/^CMAKE_MAKE_PROGRAM:[A-Z]*=//p' "$1/CMakeCache.txt")
  inputs=$("${ninja:-ninja}" -C "$1" -t inputs kest_play)
  # Programs and modules built into the build folder that the game does not run.
  if echo "$inputs" | grep -E '^(bin/(test|bench|fuzz)-|test-modules/)'; then
    echo "play targets: kest_play builds the files above, which the game does not run" >&2
    exit 1
  fi
  needed=$(echo "$inputs" | sed -n 's|^\([^/].*\.dir\)/.*|\1/all|p' | sort -u)
elif [ ! -f "$graph" ]; then
  echo "play targets: neither Makefile2 nor build.ninja in $1; not checked"; exit 0
else
# Every target kest_play needs, directly or through others.
needed=$(awk '
  /^[^ \t#]*\.dir\/all: [^ \t]*\.dir\/all$/ { sub(/:$/, "", $1); deps[$1] = deps[$1] " " $2 }
  END {
    todo[1] = "CMakeFiles/kest_play.dir/all"; n = 1; seen[todo[1]] = 1
    for (i = 1; i <= n; i++) {
      k = split(deps[todo[i]], d, " ")
      for (j = 1; j <= k; j++) if (!(d[j] in seen)) { seen[d[j]] = 1; todo[++n] = d[j] }
    }
    for (t in seen) print t
  }' "$graph" | sort)
fi
[ -n "$needed" ] || { echo "play targets: kest_play not found in $graph" >&2; exit 1; }
echo "$needed" | grep -q 'halvenne\.dir' || { echo "play targets: kest_play does not build the game" >&2; exit 1; }
if echo "$needed" | grep -E '^(tests|bench|fuzz|modules/testmods)/|/test[-_a-z]*\.dir/|/bench-'; then
  echo "play targets: kest_play builds the targets above, which the game does not run" >&2
  exit 1
fi
echo "play targets: $(echo "$needed" | sed 's|.*/\([^/]*\)\.dir/all|\1|' | tr '\n' ' ')"
