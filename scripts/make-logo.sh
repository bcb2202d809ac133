#!/bin/sh
# Draws the product logo, a white pen-tip "T" on a blue rounded square, and
# writes it as the two 32x32 images of the resource bundle (window icon and
# tray icon). Drawn large and scaled down for smooth edges. Needs ImageMagick.
set -e
qml_dir="$(cd "$(dirname "$0")/../toskal-menu-desktop/qml" && pwd)"
logo="$qml_dir/Toskal-V.png"

convert -size 256x256 xc:none \
    -fill '#0091f8' -draw 'roundrectangle 8,8 247,247 52,52' \
    -fill white -draw 'roundrectangle 52,58 204,100 14,14' \
    -draw 'polygon 106,92 150,92 150,158 128,212 106,158' \
    -resize 32x32 -strip -define png:exclude-chunks=date,time \
    "PNG32:$logo"
cp "$logo" "$qml_dir/Quillmark.png"
