#!/usr/bin/env bash
# Fails when a file outside platform/ and modules/ includes an operating-system or
# library header that only the platform layer may use.
set -euo pipefail
root=${1:-.}
pattern='#[[:space:]]*include[[:space:]]*<(SDL|ft2build|freetype/|fontconfig/|iconv\.h|dlfcn\.h|unistd\.h|fcntl\.h|dirent\.h|pthread\.h|png\.h|jpeglib\.h|vorbis/|windows\.h|sys/)'
bad=$(grep -rEn "$pattern" "$root"/{core,data,scenario,render,pixel,sprite,audio,director,game,screens,minigame} \
      --include='*.cpp' --include='*.h' 2>/dev/null || true)
if [ -n "$bad" ]; then
  echo "operating-system headers outside platform/ and modules/:" >&2
  echo "$bad" >&2
  exit 1
fi
echo "layering: ok"
