#!/usr/bin/env bash
# Makes the small Opus, WebP and AVIF fixtures the decoder tests and fuzzers read, and the
# references they are compared with, with Debian's encoders (opus-tools, webp, libavif-bin,
# sox, imagemagick). The outputs are committed; run this only to remake them.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Sounds: a stereo phrase (440 Hz left, 660 Hz right, rising then falling), its reference decoded
# by opusdec at the loopback mix's rate, and a mono intro (440 Hz) with its loop part (880 Hz).
sox -n -r 48000 -c 2 -b 16 "$work/music.wav" synth 0.5 sine 440 sine 660 fade t 0.1 0.5 0.1 gain -6
opusenc --quiet --bitrate 96 --max-delay 100 --serial 1 --discard-comments "$work/music.wav" sound/data/music.opus
opusdec --quiet --rate 44100 --no-dither sound/data/music.opus sound/data/music-44100.wav
sox -n -r 48000 -c 1 -b 16 "$work/a.wav" synth 0.4 sine 440 gain -12
sox -n -r 48000 -c 1 -b 16 "$work/b.wav" synth 0.4 sine 880 gain -12
opusenc --quiet --bitrate 48 --serial 2 --discard-comments "$work/a.wav" sound/data/intro_a.opus
opusenc --quiet --bitrate 48 --serial 3 --discard-comments "$work/b.wav" sound/data/intro_b.opus

# Pictures: a 40x24 sprite with soft alpha, as PNG (the reference) and as lossless and lossy WebP
# and lossy AVIF; an opaque picture as lossy WebP; a two-frame WebP animation starting with the
# sprite.
convert -size 40x24 gradient:'#ff3020-#2040ff' \
  \( -size 40x24 radial-gradient:white-black \) -alpha off -compose CopyOpacity -composite \
  -depth 8 -define png:color-type=6 graphics/data/sprite.png
cwebp -quiet -lossless -exact graphics/data/sprite.png -o graphics/data/sprite-lossless.webp
cwebp -quiet -q 90 -alpha_q 100 graphics/data/sprite.png -o graphics/data/sprite-lossy.webp
avifenc --speed 8 --min 10 --max 10 --minalpha 0 --maxalpha 0 graphics/data/sprite.png graphics/data/sprite.avif >/dev/null
convert -size 40x24 gradient:'#20c040-#f0f020' -depth 8 -define png:color-type=2 "$work/opaque.png"
cwebp -quiet -q 90 "$work/opaque.png" -o graphics/data/opaque.webp
convert -size 40x24 xc:'#00000000' -define png:color-type=6 "$work/second.png"
img2webp -lossless graphics/data/sprite.png -d 100 "$work/second.png" -o graphics/data/sprite-animated.webp
