#!/usr/bin/env bash
# Renders the pictures in resources/ from their SVG sources. The results are
# committed, so building needs none of these tools; run this after changing
# an SVG. Needs rsvg-convert (Debian: librsvg2-bin) and ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/../resources"

render() { # svg width height output
  rsvg-convert -w "$2" -h "$3" "$1" -o "$4"
}

for size in 16 32 48; do
  mkdir -p "icons/$size"
  render zevur-ezaz.svg "$size" "$size" "icons/$size/zevur-ezaz.png"
done
mkdir -p icons/scalable
cp zevur-ezaz.svg icons/scalable/zevur-ezaz.svg

for size in 16 32; do
  render about-icon.svg "$size" "$size" "icons/about-$size.png"
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

render banner.svg 1020 224 "$tmp/banner.png"
convert "$tmp/banner.png" -background white -flatten -strip -quality 90 banner.jpg
render banner-upright.svg 224 1020 "$tmp/banner-upright.png"
convert "$tmp/banner-upright.png" -background white -flatten -strip -quality 90 banner-upright.jpg

# The pointer has two colours: every pixel becomes black, white or clear.
render pointer.svg 32 32 "$tmp/pointer.png"
convert "$tmp/pointer.png" \
  \( +clone -alpha extract -threshold 50% \) \
  \( -clone 0 -alpha off -colorspace gray -threshold 50% \) \
  -delete 0 +swap -alpha off -compose copy-opacity -composite \
  -strip -define png:color-type=6 pointer.png
