#!/usr/bin/env bash
# Packs the build's game folder with scripts/package and checks the archive: one game folder
# with the executable, "module/" with both modules, the demo data in the archives layout,
# "config.cfg", "game.ini" and a "README.txt" that says how to run it, which Debian packages it
# needs and that the folder must be writable; no library bundled and no run path. Then it
# unpacks the archive into a temporary folder and runs the short headless tour of ./scripts/play
# from there (the game folder is the executable's): exit 0, every named frame of the tour
# written, and no message box (the tour quits from the title).
# Usage: check_package.sh <source folder> <build folder>
set -euo pipefail
src=$1
build=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "package: $*" >&2; exit 1; }

"$src/scripts/package" --from "$build" --out "$tmp/dist" > "$tmp/package.log"
archive=$(ls "$tmp"/dist/halvenne-*-linux-*.tar.gz)
tar -tzf "$archive" > "$tmp/listing.txt"

# One top folder, and no shared library in it: the system's own are used.
tops=$(cut -d/ -f1 "$tmp/listing.txt" | sort -u)
[ "$(echo "$tops" | wc -l)" -eq 1 ] || fail "more than one top folder: $tops"
if grep -E '\.so($|\.[0-9])' "$tmp/listing.txt"; then fail "a library is bundled"; fi

mkdir -p "$tmp/unpacked" "$tmp/frames" "$tmp/run"
tar -C "$tmp/unpacked" -xzf "$archive"
game=$tmp/unpacked/$tops
for f in halvenne module/loader.dll module/secure.dll config.cfg game.ini README.txt \
         data/scenario.arc data/pic.arc data/music.arc; do
  [ -e "$game/$f" ] || fail "$f missing"
done
# The archives layout: data/ holds archives only.
if grep "^$tops/data/." "$tmp/listing.txt" | grep -v '^[^/]*/data/[^/]*\.arc$'; then
  fail "data/ holds more than archives"
fi

# No run path at all (one into the build tree would tie the package to it).
for f in "$game/halvenne" "$game"/module/*; do
  if readelf -d "$f" | grep -E '\((RPATH|RUNPATH)\)'; then fail "$f carries a run path"; fi
done

# README.txt: how to run it, that the folder must be writable, and the Debian package of every
# library the executable and the modules load directly (but the C and C++ runtime, which apt
# itself needs, so that every Debian system has them).
readme=$game/README.txt
grep -q '\./halvenne' "$readme" || fail "README.txt does not say how to run it"
grep -qi 'writable' "$readme" || fail "README.txt does not say the folder must be writable"
# Each library is looked up once (ldd once per file, dpkg once per library file), however many
# of the files load it.
declare -A owner=()
for f in "$game/halvenne" "$game"/module/*; do
  resolved=$(ldd "$f")
  for lib in $(readelf -d "$f" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    case "$lib" in ld-linux*) continue ;; esac  # the dynamic loader, of the C library's package
    path=$(awk -v lib="$lib" '$1 == lib { print $3 }' <<< "$resolved")
    [ -n "$path" ] || fail "$lib of $(basename "$f") is not found on this system"
    path=$(realpath "$path")
    if [ -z "${owner[$path]+known}" ]; then
      pkg=$(dpkg -S "$path" 2>/dev/null || dpkg -S "${path#/usr}" 2>/dev/null || true)
      owner[$path]=${pkg%%:*}
    fi
    pkg=${owner[$path]}
    [ -n "$pkg" ] || fail "no Debian package holds $path"
    case "$pkg" in libc6 | libgcc-s1 | libstdc++6) continue ;; esac
    grep -qw -- "$pkg" "$readme" || fail "README.txt does not name $pkg (for $lib)"
  done
done

# The short tour from the unpacked folder, run from elsewhere.
sed "s|@OUT@|$tmp/frames|g" "$src/tools/play/headless-game.txt" > "$tmp/script.txt"
chmod 700 "$tmp/run"
(cd "$tmp" && env -u KEST_GAME_DIR KEST_PLATFORM=headless KEST_SCRIPT="$tmp/script.txt" XDG_RUNTIME_DIR="$tmp/run" \
  "$game/halvenne" 2> "$tmp/stderr.txt") || { cat "$tmp/stderr.txt" >&2; fail "the game failed"; }
if grep "^messagebox:" "$tmp/stderr.txt"; then fail "a message box showed"; fi
# Every frame the tour names, as a PNG.
names=$(sed -n 's|^[0-9]* capture @OUT@/||p' "$src/tools/play/headless-game.txt")
[ -n "$names" ] || fail "the tour names no frames"
for name in $names; do
  [ -s "$tmp/frames/$name" ] || fail "frame $name not written"
  [ "$(head -c 4 "$tmp/frames/$name" | tail -c 3)" = PNG ] || fail "frame $name is no PNG"
done
echo "package: ran from $tops, frames $(echo $names)"
