#!/usr/bin/env bash
# Runs a test program under a private virtual X server.
set -euo pipefail
if ! command -v xvfb-run >/dev/null; then
  echo "run_xvfb: xvfb-run missing (scripts/bootstrap installs it)" >&2
  exit 1
fi
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
