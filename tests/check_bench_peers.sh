#!/usr/bin/env bash
# Checks that every pair of bench/peers.txt names benchmarks its program has, so that a renamed
# benchmark cannot silently drop a row of the performance table. A name matches a benchmark of
# that name or its runs with arguments (<name>/...).
# Usage: check_bench_peers.sh <bin folder> <peers.txt>
set -euo pipefail
bin=$1
peers=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0
while read -r program ours peer library what; do
  case "$program" in ''|'#'*) continue ;; esac
  list="$tmp/$program.txt"
  if [ ! -f "$list" ]; then
    if ! "$bin/$program" --benchmark_list_tests > "$list" 2>/dev/null; then
      echo "peers: $program cannot list its benchmarks" >&2
      status=1
      continue
    fi
  fi
  for name in "$ours" "$peer"; do
    if ! grep -qxF -- "$name" "$list" && ! grep -qF -- "$name/" <(cut -c1-$(( ${#name} + 1 )) "$list"); then
      echo "peers: $program has no benchmark $name ($what)" >&2
      status=1
    fi
  done
  [ -n "$library" ] || { echo "peers: no peer library on the line of $ours" >&2; status=1; }
done < "$peers"
exit $status
