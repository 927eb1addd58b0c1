#!/usr/bin/env bash
# Writes docs/preferences.png, the README's picture of the demo: the engine plays the demo
# headless in English, a click skips the opening movie, one opens the title's Config, and frame
# 100 is kept: the preferences screen with every player setting. Usage:
# make-screenshot.sh [ENGINE]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$(dirname "$here")")
engine=${1:-$root/build/velmora}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '5 click 400 300\n60 click 400 440\n' > "$work/input.txt"

mkdir -p "$root/docs"
LANG=en_GB.UTF-8 LC_ALL= LC_MESSAGES= LANGUAGE= \
SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null} \
    "$engine" "$root/demo" -frames 101 -input "$work/input.txt" -savedir "$work/save" \
    -shots "100:$root/docs/preferences.png" -fixedstep -headless
ls -l "$root/docs/preferences.png"
