#!/usr/bin/env bash
# Packs the build's game folder with scripts/package, unpacks the archive into a temporary
# folder and runs the short headless tour of ./scripts/play from there (the game folder is the
# executable's): exit 0, frames written, no message box but the close confirmation.
# Usage: check_package.sh <source folder> <build folder>
set -euo pipefail
src=$1
build=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$src/scripts/package" --from "$build" --out "$tmp/dist" > "$tmp/package.log"
archive=$(ls "$tmp"/dist/halvenne-*-linux-*.tar.gz)
mkdir -p "$tmp/unpacked" "$tmp/frames" "$tmp/run"
tar -C "$tmp/unpacked" -xzf "$archive"
game=$(ls -d "$tmp"/unpacked/halvenne-*)
for f in halvenne module/loader.dll module/secure.dll config.cfg game.ini README.txt data/scenario.arc; do
  [ -e "$game/$f" ] || { echo "package: $f missing" >&2; exit 1; }
done
sed "s|@OUT@|$tmp/frames|g" "$src/tools/play/headless-game.txt" > "$tmp/script.txt"
chmod 700 "$tmp/run"
(cd "$tmp" && env -u KEST_GAME_DIR KEST_PLATFORM=headless KEST_SCRIPT="$tmp/script.txt" XDG_RUNTIME_DIR="$tmp/run" \
  "$game/halvenne" 2> "$tmp/stderr.txt") || { cat "$tmp/stderr.txt" >&2; echo "package: the game failed" >&2; exit 1; }
# The tour ends with the close button; its confirmation is the one box it may show.
if grep "^messagebox:" "$tmp/stderr.txt" | grep -qv "終了してもよろしいですか？"; then
  cat "$tmp/stderr.txt" >&2
  echo "package: unexpected message box" >&2
  exit 1
fi
n=$(ls "$tmp"/frames/*.png 2>/dev/null | wc -l)
[ "$n" -gt 0 ] || { echo "package: no frames written" >&2; exit 1; }
echo "package: ran from $(basename "$game"), $n frames"
