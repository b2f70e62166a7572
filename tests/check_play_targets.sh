#!/usr/bin/env bash
# What ./scripts/play builds (the target kest_play) is the game, its modules, kesttool and the
# engine's libraries: no test program, test module or benchmark. Read from the target graph
# the Makefile generator writes (CMakeFiles/Makefile2); other generators are not checked.
# Usage: check_play_targets.sh <build folder>
set -euo pipefail
graph=$1/CMakeFiles/Makefile2
if [ ! -f "$graph" ]; then echo "play targets: no Makefile2 in $1; not checked"; exit 0; fi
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
[ -n "$needed" ] || { echo "play targets: kest_play not found in $graph" >&2; exit 1; }
echo "$needed" | grep -q 'halvenne\.dir' || { echo "play targets: kest_play does not build the game" >&2; exit 1; }
if echo "$needed" | grep -E '^(tests|bench|fuzz|modules/testmods)/|/test[-_a-z]*\.dir/|/bench-'; then
  echo "play targets: kest_play builds the targets above, which the game does not run" >&2
  exit 1
fi
echo "play targets: $(echo "$needed" | sed 's|.*/\([^/]*\)\.dir/all|\1|' | tr '\n' ' ')"
