#!/usr/bin/env bash
# Writes docs/demo.png, the README's picture of the demo: the engine plays the demo headless
# with a click every second on the title's Start button (once the title is gone a click
# anywhere advances the text) and keeps frame 1830 (the second scene, both characters on
# screen, a page of coloured and outlined text with its English line). Usage:
# make-screenshot.sh [ENGINE]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$(dirname "$here")")
engine=${1:-$root/build/velmora}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for ((frame = 60; frame < 1860; frame += 60)); do
    echo "$frame click 410 300"
done > "$work/input.txt"

mkdir -p "$root/docs"
SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null} \
    "$engine" "$root/demo" -frames 1831 -input "$work/input.txt" -savedir "$work/save" \
    -shots "1830:$root/docs/demo.png" -fixedstep -headless
ls -l "$root/docs/demo.png"
