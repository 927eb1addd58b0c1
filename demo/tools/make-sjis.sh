#!/usr/bin/env bash
# Writes the Shift_JIS game's scripts (demo/sjis/*.iet) from their UTF-8 sources in
# demo/tools/sjis/. The conversion is strict: a character Shift_JIS cannot hold stops it.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
game=$(dirname "$here")/sjis

for source in "$here"/sjis/*.iet; do
    target=$game/$(basename "$source")
    iconv -f UTF-8 -t SHIFT_JIS "$source" > "$target.tmp"
    mv "$target.tmp" "$target"
    echo "$target"
done
