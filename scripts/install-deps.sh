#!/usr/bin/env bash
# Installs every Debian package Velmora needs to build, test and run. Does nothing when all are present.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-dev python3
  # platform libraries
  libsdl2-dev libepoxy-dev libopenal-dev liblua5.1-0-dev
  libfreetype-dev libfontconfig-dev libpng-dev libjpeg62-turbo-dev zlib1g-dev
  libogg-dev libvorbis-dev libcurl4-openssl-dev libgcrypt20-dev ca-certificates
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  libopusfile-dev libwebp-dev libavif-dev
  # self-voicing: the speech service's client library, the service, and the voice it speaks with
  libspeechd-dev speech-dispatcher espeak-ng speech-dispatcher-espeak-ng
  # the debugger's protocol messages
  nlohmann-json3-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # fonts, asset tools, headless graphics
  fonts-ipaexfont-gothic fonts-ipaexfont-mincho fonts-dejavu-core fonts-opendyslexic fontconfig
  ffmpeg sox vorbis-tools imagemagick openssl
  # translations: msgmerge and msgfmt for authors and the translation tests
  gettext
  xvfb libgl1-mesa-dri libegl1 libegl-mesa0 mesa-utils
  # playing a game by hand under Xvfb: a window manager and scripted pointer input
  openbox xdotool
)

missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "install-deps: installing ${missing[*]}" >&2
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then sudo=(sudo); else
    echo "install-deps: missing packages and not root (no sudo): ${missing[*]}" >&2; exit 1
  fi
fi
"${sudo[@]}" apt-get update
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
