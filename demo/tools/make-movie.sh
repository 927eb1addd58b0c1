#!/usr/bin/env bash
# Makes the demo's movie files from its own art: the opening movie (the title, morning, evening
# and night backgrounds dissolving into one another over the title music's opening, H.264 and
# AAC at 960 x 540) and the night scene's .mja animation (a moon halo that swells and fades,
# twelve JPEG frames with grey JPEG masks at 12 frames a second). Needs ffmpeg and ImageMagick;
# run it after make-art.sh and make-sound.sh. It rewrites demo/movie/.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
demo=$(dirname "$here")
out=$demo/movie
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# --- Opening movie: four stills of 1.5 s, each dissolving into the next over 0.5 s. -------------
inputs=()
for name in title morning evening night; do
    inputs+=(-loop 1 -t 2 -framerate 24 -i "$demo/image/bg_$name.jpg")
done
ffmpeg -v error -y "${inputs[@]}" -i "$demo/sound/title_a.ogg" -filter_complex "
    [0:v]scale=960:540,setsar=1,format=yuv420p[a];
    [1:v]scale=960:540,setsar=1,format=yuv420p[b];
    [2:v]scale=960:540,setsar=1,format=yuv420p[c];
    [3:v]scale=960:540,setsar=1,format=yuv420p[d];
    [a][b]xfade=transition=fade:duration=0.5:offset=1.5[ab];
    [ab][c]xfade=transition=fade:duration=0.5:offset=3[abc];
    [abc][d]xfade=transition=fade:duration=0.5:offset=4.5,fade=t=out:st=5.4:d=0.6[v];
    [4:a]atrim=0:6,afade=t=out:st=5:d=1[s]" \
    -map '[v]' -map '[s]' -t 6 -c:v libx264 -preset slow -crf 30 -pix_fmt yuv420p -g 48 \
    -c:a aac -b:a 64k -ac 2 -map_metadata -1 -fflags +bitexact -flags:v +bitexact -flags:a +bitexact \
    "$out/opening.mp4"

# --- Moon halo: a soft disc whose glow swells and fades; its alpha becomes the mask. ------------
frames=12
for ((i = 0; i < frames; i++)); do
    # 0..1..0 over the cycle.
    level=$(awk -v i="$i" -v n="$frames" 'BEGIN { printf "%.3f", 0.5 - 0.5 * cos(2 * 3.14159265 * i / n) }')
    radius=$(awk -v l="$level" 'BEGIN { printf "%d", 52 + 18 * l }')
    blur=$(awk -v l="$level" 'BEGIN { printf "%.1f", 8 + 8 * l }')
    # The frame leaves room for the whole glow: the blur reaches about three times its sigma past
    # the disc (70 + 3 x 16 < 128), so the mask is black along every edge and no square shows.
    convert -size 256x256 xc:none \
        -fill "rgba(255,244,214,$(awk -v l="$level" 'BEGIN { printf "%.2f", 0.45 + 0.4 * l }'))" \
        -draw "circle 128,128 128,$((128 - radius))" -blur "0x$blur" \
        -fill 'rgba(255,250,235,1)' -draw 'circle 128,128 128,92' "$work/f$i.png"
    convert "$work/f$i.png" -background '#fff4d6' -alpha remove -strip -quality 88 "$work/f$i.jpg"
    convert "$work/f$i.png" -alpha extract -strip -quality 92 -colorspace Gray -type Grayscale "$work/m$i.jpg"
done

# The .mja container: "MJA", flags (1: masks), frames per second, then per frame the image
# and its mask, each as a 32-bit little-endian length and the JPEG bytes.
python3 - "$work" "$frames" "$out/moonglow.mja" <<'PY'
import struct, sys
work, frames, target = sys.argv[1], int(sys.argv[2]), sys.argv[3]
with open(target, "wb") as out:
    out.write(b"MJA" + bytes([1]) + struct.pack("<I", 12))
    for i in range(frames):
        for name in (f"{work}/f{i}.jpg", f"{work}/m{i}.jpg"):
            data = open(name, "rb").read()
            out.write(struct.pack("<I", len(data)) + data)
PY
ls -l "$out"
