#!/bin/sh
# Draws the product logo, a white pen-tip "T" on a blue rounded square, as
# the scalable icon of the installed application, and renders from it the
# PNG icons of the hicolor theme (the sizes menus and panels ask for) and the
# two 32x32 images of the resource bundle (window icon and tray icon).
# Rendered large and scaled down for smooth edges. Needs ImageMagick.
set -e
root="$(cd "$(dirname "$0")/.." && pwd)"
qml_dir="$root/toskal-menu-desktop/qml"
icons="$root/packaging/icons/hicolor"
name=com.toskal.Toskal
svg="$icons/scalable/apps/$name.svg"

mkdir -p "$(dirname "$svg")"
cat >"$svg" <<'SVG'
<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">
  <rect x="8" y="8" width="239" height="239" rx="52" ry="52" fill="#0091f8" stroke="none"/>
  <rect x="52" y="58" width="152" height="42" rx="14" ry="14" fill="#ffffff" stroke="none"/>
  <polygon points="106,92 150,92 150,158 128,212 106,158" fill="#ffffff" stroke="none"/>
</svg>
SVG

render() { # size, output
    convert -background none -density 384 "$svg" -resize "$1x$1" -strip \
        -define png:exclude-chunks=date,time "PNG32:$2"
}
for size in 16 22 24 32 48 64 128 256; do
    mkdir -p "$icons/${size}x${size}/apps"
    render "$size" "$icons/${size}x${size}/apps/$name.png"
done
render 32 "$qml_dir/Toskal-V.png"
cp "$qml_dir/Toskal-V.png" "$qml_dir/Quillmark.png"
