#!/usr/bin/env bash
# Renders the PNG sizes of the program icon from data/icons/quorvel.svg
# (rsvg-convert, package librsvg2-bin). The PNGs are committed; run this
# after changing the picture.
set -euo pipefail
icons=$(cd "$(dirname "$0")/../data/icons" && pwd)
for size in 48 64 128 256; do
  mkdir -p "$icons/${size}x${size}"
  rsvg-convert -w "$size" -h "$size" "$icons/quorvel.svg" -o "$icons/${size}x${size}/quorvel.png"
done
