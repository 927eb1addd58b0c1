#!/usr/bin/env bash
# Makes every sound of the demo: the title music (an intro played once and a loop), one track
# per scene, the click and page sounds, and the English voice lines. Music and effects are
# synthesised with sox, voices spoken by espeak-ng, everything encoded with oggenc as small
# mono Ogg Vorbis files in demo/sound/, except one track encoded with opusenc as Ogg Opus. The committed files were made once by this script;
# building and testing never run it (espeak-ng is only needed here).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
out=$(dirname "$here")/sound
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

rate=22050

# encode WAV NAME [quality]: a repeatable Ogg (fixed serial number, no encoder comments).
encode() { oggenc -Q -q "${3:--1}" -s 4242 --discard-comments -o "$out/$2.ogg" "$1"; }

# chord FILE SECONDS NOTE...: plucked notes together, with a soft sine pad on the lowest.
chord() {
    local file=$1 seconds=$2; shift 2
    local parts=() n=0
    for note in "$@"; do
        parts+=(pluck "$note"); n=$((n + 1))
    done
    sox -R -n -r 16000 -b 16 -c $((n + 1)) "$work/notes.wav" synth "$seconds" "${parts[@]}" sine "$1"
    sox -R "$work/notes.wav" -c 1 "$work/c.wav" remix - lowpass 2500 fade q 0.01 "$seconds" 0.3 gain -n -9
    mv "$work/c.wav" "$file"
}

# progression NAME SECONDS-PER-CHORD "NOTES" "NOTES" ...: chords one after another, in $work/NAME.wav.
progression() {
    local name=$1 seconds=$2; shift 2
    local files=() i=0
    for notes in "$@"; do
        # shellcheck disable=SC2086
        chord "$work/$name-$i.wav" "$seconds" $notes
        files+=("$work/$name-$i.wav"); i=$((i + 1))
    done
    sox -R "${files[@]}" -b 16 "$work/$name.wav"
}

# track NAME SECONDS-PER-CHORD "NOTES" ...: a progression as Ogg Vorbis.
track() {
    progression "$@"
    encode "$work/$1.wav" "$1"
}

# The title: a rising intro once, then a calm loop.
track title_a 0.5 "C3 G3 C4" "D3 A3 D4" "E3 B3 E4" "F3 C4 F4" "G3 D4 G4" "A3 E4 A4" "B3 F4 B4" "C4 G4 C5"
track title_b 1.0 "C3 E4 G4" "A2 C4 E4" "F2 A3 C4" "G2 B3 D4"
# One track per scene.
track morning 0.8 "D3 F#4 A4" "B2 D4 F#4" "G2 B3 D4" "A2 C#4 E4"
track room 0.9 "F3 A3 C4" "D3 F3 A3" "Bb2 D3 F3" "C3 E3 G3"
track evening 1.1 "A2 C4 E4" "F2 A3 C4" "C3 E3 G3" "G2 B3 D4"
track night 1.3 "E3 G3 B3" "C3 E3 G3" "A2 C3 E3" "B2 D#3 F#3"
# A chime the sound scene loops and fades.
track chime 0.6 "E5" "B4" "G5" "B4"
# The lantern street of the sound scene, as Ogg Opus (repeatable: fixed serial, no comments).
progression lanterns 1.0 "D3 A3 F#4" "B2 F#3 D4" "G2 D3 B3" "A2 E3 C#4"
opusenc --quiet --bitrate 40 --serial 4242 --discard-comments "$work/lanterns.wav" "$out/lanterns.opus"

# Click and page: a short tick and a soft swish.
sox -R -n -r $rate -b 16 -c 1 "$work/click.wav" synth 0.05 sine 1760 fade q 0.002 0.05 0.04 gain -6
encode "$work/click.wav" click 2
sox -R -n -r $rate -b 16 -c 1 "$work/page.wav" synth 0.22 pinknoise band 2500 1500 fade q 0.03 0.22 0.15 gain -14
encode "$work/page.wav" page 2

# Voices: the English lines of the demo's text.
voice() {
    espeak-ng -v "$2" -s 150 -w "$work/v.wav" "$3"
    sox -R "$work/v.wav" -r $rate -b 16 -c 1 "$work/$1.wav" gain -n -3
    encode "$work/$1.wav" "$1"
}
voice voice_hana1 en-us+f3 "Good morning! I'm Hana, your guide through this demo."
voice voice_hana2 en-us+f3 "Velmora is an engine that reads a script and brings pictures and words to life."
voice voice_ren1 en-us+m3 "Hi, Hana. Today let's show how text can look."
voice voice_ren2 en-us+m3 "Sunset already. The shadows are growing long."
voice voice_hana3 en-us+f3 "Thank you for watching to the end. See you!"
