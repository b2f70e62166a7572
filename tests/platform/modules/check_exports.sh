#!/usr/bin/env bash
# Fails when a module exports a defined dynamic symbol other than KestInterfaceInitProc.
set -euo pipefail
status=0
for module in "$@"; do
  extra=$(nm -D --defined-only "$module" | awk '{print $NF}' | grep -vx 'KestInterfaceInitProc' || true)
  if [ -n "$extra" ]; then
    echo "$module exports more than KestInterfaceInitProc:" >&2
    echo "$extra" >&2
    status=1
  fi
done
[ $status -eq 0 ] && echo "module exports: ok"
exit $status
