#!/usr/bin/env bash
# Draws every picture of the demo games with ImageMagick: backgrounds, character silhouettes,
# the message window, the click-wait indicators and the title art; a lantern is encoded with
# cwebp as WebP and a street at night with avifenc as AVIF. Run it from anywhere; it
# rewrites demo/image/ and demo/sjis/image/. The output is repeatable (no dates in the files,
# stars from a fixed seed), so re-running it changes nothing unless this script changed.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
demo=$(dirname "$here")
out=$demo/image
sjis=$demo/sjis/image
mkdir -p "$out" "$sjis"

# Pictures carry no time stamps or comments, so the committed files stay byte-stable.
save_png() { local src=$1 dst=$2; convert "$src" -strip -define png:exclude-chunks=date,time "PNG32:$dst"; }
save_jpg() { local src=$1 dst=$2; convert "$src" -strip -sampling-factor 4:2:0 -quality 82 "$dst"; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Star points "x,y r" from a fixed seed, inside W x H.
stars() {
    awk -v n="$1" -v w="$2" -v h="$3" -v seed="$4" 'BEGIN {
        srand(seed);
        for (i = 0; i < n; i++) {
            x = int(rand() * w); y = int(rand() * h); r = (rand() < 0.15) ? 2 : 1;
            printf "circle %d,%d %d,%d ", x, y, x + r, y;
        }
    }'
}

# --- Title: a night-blue field, a soft moon halo, rings and stars. -----------------------------
convert -size 1280x720 gradient:'#0b1030'-'#3a2a5e' \
    \( -size 1280x720 xc:none -fill 'rgba(255,236,200,0.35)' -draw 'circle 640,330 640,80' -blur 0x40 \) \
    -composite \
    -fill none -stroke 'rgba(255,240,220,0.35)' -strokewidth 2 -draw 'circle 640,330 640,120' \
    -stroke 'rgba(200,210,255,0.25)' -strokewidth 1 -draw 'circle 640,330 640,90' \
    -stroke none -fill 'rgba(255,255,255,0.8)' -draw "$(stars 140 1280 720 11)" \
    "$work/title.png"
save_jpg "$work/title.png" "$out/bg_title.jpg"

# The emblem that turns behind the game's name: an eight-pointed star in a ring.
convert -size 256x256 xc:none \
    -fill none -stroke 'rgba(255,230,180,0.9)' -strokewidth 4 -draw 'circle 128,128 128,16' \
    -stroke 'rgba(255,230,180,0.6)' -strokewidth 2 -draw 'circle 128,128 128,34' \
    -stroke none -fill 'rgba(255,236,200,0.85)' \
    -draw 'polygon 128,30 142,114 226,128 142,142 128,226 114,142 30,128 114,114' \
    -fill 'rgba(255,250,235,0.7)' \
    -draw 'polygon 128,70 136,120 186,128 136,136 128,186 120,136 70,128 120,120' \
    "$work/emblem.png"
save_png "$work/emblem.png" "$out/emblem.png"

# The title's buttons: a dark plate with a warm rim and its label. The title shows them dimmed
# and brings one to full strength while the pointer is over it.
button() {
    local name=$1 label=$2
    convert -size 240x56 xc:none \
        -fill 'rgba(20,16,48,0.85)' -stroke 'rgba(255,230,180,0.9)' -strokewidth 2 \
        -draw 'roundrectangle 1,1 238,54 14,14' \
        -stroke none -fill '#fff4d8' -font DejaVu-Sans -pointsize 26 -gravity center -annotate +0+0 "$label" \
        "$work/btn_$name.png"
    save_png "$work/btn_$name.png" "$out/btn_$name.png"
}
button start Start
button continue Continue
button config Config
button exit Exit
button back Back
# The plate under the name entry's OK link, whose text the script prints: readable on any scene.
button plate ""

# The starter's buttons (button.iet) in the demo's colours: each picture holds the button at
# rest above and lit below (under the pointer or the focus). A wide one for the choice, a small
# one for the history's Older, Newer and Back, a round voice button that replays a line's voice.
twostate() {
    local name=$1 width=$2 height=$3 radius=$4
    convert -size "${width}x$((height * 2))" xc:none \
        -fill 'rgba(20,16,48,0.88)' -stroke 'rgba(255,230,180,0.7)' -strokewidth 2 \
        -draw "roundrectangle 1,1 $((width - 2)),$((height - 2)) $radius,$radius" \
        -fill 'rgba(92,64,150,0.95)' -stroke 'rgba(255,244,216,1)' -strokewidth 3 \
        -draw "roundrectangle 2,$((height + 2)) $((width - 3)),$((height * 2 - 3)) $radius,$radius" \
        "$work/$name.png"
    save_png "$work/$name.png" "$out/$name.png"
}
twostate button 440 56 16
twostate button_small 200 48 14
convert -size 48x96 xc:none \
    -fill 'rgba(20,16,48,0.88)' -stroke 'rgba(255,230,180,0.7)' -strokewidth 2 -draw 'circle 24,24 24,2' \
    -stroke none -fill '#fff4d8' -draw 'polygon 18,13 36,24 18,35' \
    -fill 'rgba(92,64,150,0.95)' -stroke 'rgba(255,244,216,1)' -strokewidth 3 -draw 'circle 24,72 24,50' \
    -stroke none -fill '#ffffff' -draw 'polygon 18,61 36,72 18,83' \
    "$work/voice.png"
save_png "$work/voice.png" "$out/voice.png"

# A save slot of the save and load screen: a plate with room for a 192 x 108 thumbnail, at rest
# above and lit below (under the pointer or the focus), like the buttons. The starter kit uses
# the same picture.
convert -size 600x248 xc:none \
    -fill 'rgba(20,16,48,0.85)' -stroke 'rgba(255,230,180,0.8)' -strokewidth 2 \
    -draw 'roundrectangle 1,1 598,122 12,12' \
    -fill 'rgba(0,0,0,0.6)' -stroke 'rgba(255,230,180,0.4)' -strokewidth 1 -draw 'rectangle 7,7 201,117' \
    -fill 'rgba(92,64,150,0.95)' -stroke 'rgba(255,244,216,1)' -strokewidth 3 \
    -draw 'roundrectangle 2,126 597,245 12,12' \
    -fill 'rgba(0,0,0,0.6)' -stroke 'rgba(255,244,216,0.6)' -strokewidth 1 -draw 'rectangle 7,131 201,241' \
    "$work/slot.png"
save_png "$work/slot.png" "$out/slot.png"

# The confirm dialog's box (confirm.iet), over the dimmed screen: a plate with a warm rim.
convert -size 640x260 xc:none \
    -fill 'rgba(20,16,48,0.94)' -stroke 'rgba(255,230,180,0.8)' -strokewidth 2 \
    -draw 'roundrectangle 1,1 638,258 16,16' \
    "$work/dialog.png"
save_png "$work/dialog.png" "$out/dialog.png"

# The config page's volume sliders: a groove 400 x 24 and a knob 28 x 24 that slides along it.
convert -size 400x24 xc:none \
    -fill 'rgba(20,16,48,0.85)' -stroke 'rgba(255,230,180,0.9)' -strokewidth 2 \
    -draw 'roundrectangle 1,6 398,17 6,6' "$work/slider_track.png"
save_png "$work/slider_track.png" "$out/slider_track.png"
convert -size 28x24 xc:none \
    -fill '#fff4d8' -stroke '#c08040' -strokewidth 2 -draw 'roundrectangle 1,1 26,22 6,6' "$work/slider_knob.png"
save_png "$work/slider_knob.png" "$out/slider_knob.png"

# --- Backgrounds. --------------------------------------------------------------------------------
# Morning: pale sky over two green hills.
convert -size 1280x720 gradient:'#8ec5ff'-'#fff3d6' \
    -fill 'rgba(255,255,255,0.55)' -draw 'ellipse 260,150 120,34 0,360' -draw 'ellipse 980,110 160,40 0,360' \
    -fill '#7fbf6a' -draw 'ellipse 300,860 760,330 180,360' \
    -fill '#5a9e55' -draw 'ellipse 1100,900 700,360 180,360' \
    -fill '#4a8a4a' -draw 'rectangle 0,700 1280,720' \
    "$work/morning.png"
save_jpg "$work/morning.png" "$out/bg_morning.jpg"

# Room: striped wallpaper, a window with sky, a wooden floor.
convert -size 40x520 xc:'#efe3cf' -fill '#e4d3b8' -draw 'rectangle 0,0 12,520' "$work/stripe.png"
convert -size 1280x720 xc:'#8a5a3a' \
    \( -size 1280x520 tile:"$work/stripe.png" \) -geometry +0+0 -composite \
    -fill '#6d4529' -draw 'rectangle 0,520 1280,534' \
    -fill '#9a6a48' -draw 'line 0,600 1280,600' -draw 'line 0,660 1280,660' \
    -fill '#5b3a22' -draw 'rectangle 780,90 1140,370' \
    \( -size 320x240 gradient:'#9fd0ff'-'#e8f4ff' \) -geometry +800+110 -composite \
    -fill '#5b3a22' -draw 'rectangle 957,110 963,350' -draw 'rectangle 800,227 1120,233' \
    "$work/room.png"
save_jpg "$work/room.png" "$out/bg_room.jpg"

# Evening: sunset sky, a low sun and a row of rooftops.
roofs=""
x=0
for w in 150 110 190 90 160 130 170 120 160; do
    h=$(( 120 + (x * 37 + w * 13) % 140 ))
    roofs+="rectangle $x,$((720 - h)) $((x + w - 8)),720 "
    x=$((x + w))
done
convert -size 1280x720 gradient:'#3b2a6b'-'#ff9a5a' \
    \( -size 1280x720 xc:none -fill 'rgba(255,220,150,0.6)' -draw 'circle 880,520 880,380' -blur 0x30 \) -composite \
    -fill '#ffd28a' -draw 'circle 880,520 880,450' \
    -fill '#2a1c3a' -draw "$roofs" \
    -fill '#ffcf7a' -draw 'rectangle 60,560 80,580 rectangle 330,520 350,540 rectangle 700,600 720,620 rectangle 1000,560 1020,580' \
    "$work/evening.png"
save_jpg "$work/evening.png" "$out/bg_evening.jpg"

# Night: deep blue, stars and a crescent moon.
convert -size 1280x720 gradient:'#050818'-'#1c2a58' \
    -fill 'rgba(255,255,255,0.85)' -draw "$(stars 220 1280 560 29)" \
    \( -size 1280x720 xc:none -fill '#fff6d8' -draw 'circle 1040,150 1040,90' \
       \( -size 1280x720 xc:none -fill black -draw 'circle 1066,132 1066,78' \) -compose DstOut -composite \) \
    -compose Over -composite \
    -fill '#0a0f20' -draw 'ellipse 640,800 900,170 180,360' \
    "$work/night.png"
save_jpg "$work/night.png" "$out/bg_night.jpg"

# A small sparkle that drifts and turns in the night scene.
convert -size 48x48 xc:none -fill 'rgba(255,250,220,0.95)' \
    -draw 'polygon 24,2 28,20 46,24 28,28 24,46 20,28 2,24 20,20' \
    "$work/sparkle.png"
save_png "$work/sparkle.png" "$out/sparkle.png"

# --- Rule images of the scene wipes: 8-bit grey at the game's size; dark parts change first. ---
# 8-bit grey PNGs (a transition refuses any other format).
save_rule() { local src=$1 dst=$2; convert "$src" -strip -colorspace Gray -depth 8 -define png:color-type=0 \
    -define png:bit-depth=8 -define png:exclude-chunks=date,time "$dst"; }
# A sweep from the left edge to the right, with a gentle wave along the edge.
convert -size 1280x720 -define gradient:direction=east gradient:black-white \
    \( -size 1280x720 xc:gray50 -fx '0.5 + 0.04 * sin(j / 40)' \) -compose Overlay -composite "$work/rule_sweep.png"
save_rule "$work/rule_sweep.png" "$out/rule_sweep.png"
# An opening circle from the centre outwards.
convert -size 1280x720 radial-gradient:black-white "$work/rule_circle.png"
save_rule "$work/rule_circle.png" "$out/rule_circle.png"

# --- Characters: a head, hair and a body, filled with a soft top-to-bottom tint. ----------------
# character NAME TOP-COLOUR BOTTOM-COLOUR HAIR-DRAW W H
character() {
    local name=$1 top=$2 bottom=$3 hair=$4 w=${5:-400} h=${6:-640}
    # The silhouette as a white shape on black; the tint shows through it.
    convert -size 400x640 xc:black -fill white \
        -draw 'polygon 58,640 80,462 136,400 264,400 320,462 342,640' \
        -draw 'roundrectangle 168,318 232,420 18,18' \
        -draw 'circle 200,250 200,160' \
        -draw "$hair" \
        "$work/$name-mask.png"
    convert -size 400x640 gradient:"$top"-"$bottom" "$work/$name-mask.png" \
        -alpha off -compose CopyOpacity -composite \
        \( +clone -alpha extract -morphology EdgeIn Diamond:2 -background 'rgba(255,255,255,0.7)' -alpha shape \) \
        -compose Over -composite \
        -resize "${w}x${h}" "$work/$name.png"
}
character hana '#ffd0dc' '#b0506e' 'ellipse 200,240 112,100 180,360 polygon 88,240 70,440 120,420 112,250 polygon 312,240 330,440 280,420 288,250 ellipse 318,186 44,30 0,360 ellipse 350,240 30,86 0,360'
save_png "$work/hana.png" "$out/chara_hana.png"
character ren '#cfe4ff' '#3d5f9a' 'polygon 96,250 110,170 150,140 170,120 200,150 232,118 256,146 292,168 304,250 280,200 200,176 120,200'
save_png "$work/ren.png" "$out/chara_ren.png"

# --- Pictures in the newer formats: a glowing paper lantern (WebP with alpha) and a street of
# lanterns at night (AVIF). ------------------------------------------------------------------------
convert -size 240x320 xc:none \
    \( -size 240x320 xc:none -fill 'rgba(255,190,90,0.6)' -draw 'circle 120,170 120,30' -blur 0x22 \) -composite \
    -fill '#d8402a' -draw 'ellipse 120,170 70,96 0,360' \
    -fill 'rgba(255,230,160,0.55)' -draw 'ellipse 120,170 38,86 0,360' \
    -fill '#3a2a20' -draw 'rectangle 84,68 156,82' -draw 'rectangle 84,258 156,272' -draw 'rectangle 117,16 123,68' \
    "PNG32:$work/lantern.png"
cwebp -quiet -q 85 -alpha_q 90 -metadata none "$work/lantern.png" -o "$out/lantern.webp"
glows=""
for x in 120 360 600 840 1080 1240; do glows+="circle $x,250 $((x + 60)),250 "; done
convert -size 1280x720 gradient:'#0a0f2a'-'#2a1a3a' \
    \( -size 1280x720 xc:none -fill 'rgba(255,170,80,0.5)' -draw "$glows" -blur 0x30 \) -composite \
    -fill '#1a1420' -draw 'polygon 0,720 0,420 200,360 420,420 640,350 860,420 1080,360 1280,420 1280,720' \
    -fill '#120e18' -draw 'rectangle 0,600 1280,720' \
    "PNG24:$work/lanterns.png"
avifenc --speed 6 --min 24 --max 30 --jobs 2 "$work/lanterns.png" "$out/bg_lanterns.avif" >/dev/null

# --- Message window and click-wait indicators. --------------------------------------------------
convert -size 1200x190 xc:none \
    -fill 'rgba(12,18,40,0.78)' -stroke 'rgba(220,230,255,0.85)' -strokewidth 3 \
    -draw 'roundrectangle 2,2 1197,187 20,20' \
    -stroke 'rgba(220,230,255,0.35)' -strokewidth 1 -fill none -draw 'roundrectangle 10,10 1189,179 14,14' \
    "$work/window.png"
save_png "$work/window.png" "$out/window.png"

# Line wait: a small downward triangle. Page wait: a diamond.
convert -size 24x24 xc:none -fill '#fff2b0' -stroke '#a08040' -strokewidth 1 \
    -draw 'polygon 3,6 21,6 12,20' "$work/glyph.png"
save_png "$work/glyph.png" "$out/glyph.png"
convert -size 24x24 xc:none -fill '#bfe3ff' -stroke '#4070a0' -strokewidth 1 \
    -draw 'polygon 12,2 22,12 12,22 2,12' "$work/glyph_page.png"
save_png "$work/glyph_page.png" "$out/glyph_page.png"

# The message window's Auto and Skip buttons, and the right-click menu: a plate with four buttons.
smallbutton() {
    local name=$1 label=$2
    convert -size 96x32 xc:none \
        -fill 'rgba(20,16,48,0.85)' -stroke 'rgba(220,230,255,0.85)' -strokewidth 2 \
        -draw 'roundrectangle 1,1 94,30 10,10' \
        -stroke none -fill '#e8f0ff' -font DejaVu-Sans -pointsize 16 -gravity center -annotate +0+0 "$label" \
        "$work/btn_$name.png"
    save_png "$work/btn_$name.png" "$out/btn_$name.png"
}
smallbutton auto Auto
smallbutton skip Skip
# The plate behind the menu's links and behind the backlog's pages.
panel() {
    local name=$1 width=$2 height=$3
    convert -size "${width}x${height}" xc:none \
        -fill 'rgba(8,10,28,0.86)' -stroke 'rgba(220,230,255,0.7)' -strokewidth 2 \
        -draw "roundrectangle 1,1 $((width - 2)),$((height - 2)) 18,18" \
        "$work/$name.png"
    save_png "$work/$name.png" "$out/$name.png"
}
panel menu_panel 360 580
# The plate under every screen (menu, config, saves): it dims the whole scene, and takes its clicks.
convert -size 1280x720 xc:'rgba(8,10,28,0.82)' "$work/menu_plate.png"
save_png "$work/menu_plate.png" "$out/menu_plate.png"
panel log_panel 1040 520

# --- The Shift_JIS game's pictures (800 x 600). --------------------------------------------------
convert "$work/room.png" -resize 800x450! \
    \( -size 800x150 xc:'#8a5a3a' -fill '#9a6a48' -draw 'line 0,60 800,60' -draw 'line 0,110 800,110' \) \
    -append "$work/sjis-bg.png"
save_jpg "$work/sjis-bg.png" "$sjis/bg.jpg"
convert "$work/ren.png" -resize 300x480 "$work/sjis-ren.png"
save_png "$work/sjis-ren.png" "$sjis/chara.png"
convert -size 760x150 xc:none \
    -fill 'rgba(12,18,40,0.78)' -stroke 'rgba(220,230,255,0.85)' -strokewidth 3 \
    -draw 'roundrectangle 2,2 757,147 16,16' "$work/sjis-window.png"
save_png "$work/sjis-window.png" "$sjis/window.png"
cp "$out/glyph.png" "$sjis/glyph.png"

du -ch "$out"/* "$sjis"/* | tail -n 1
