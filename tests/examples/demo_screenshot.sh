#!/usr/bin/env bash
# The tour with --screenshot: every step but the last leaves a PNG of each frame, and the views
# drew something in them (more than a background).
set -u
demo=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -m 700 "$dir/runtime"
export XDG_RUNTIME_DIR="$dir/runtime" AFXDEMO_CONFIG="$dir/config"
"$demo" --tour --screenshot "$dir/shots" >"$dir/tour.txt" 2>&1 || { echo "the tour failed"; cat "$dir/tour.txt"; exit 1; }
steps=$(grep -c '^== ' "$dir/tour.txt")
shots=$(ls "$dir/shots"/step-*-frame-1.png 2>/dev/null | wc -l)
# Every step but the last, which ends the program.
[ "$shots" -eq $((steps - 1)) ] || { echo "$shots first-frame images for $steps steps"; ls "$dir/shots"; exit 1; }
ls "$dir/shots"/step-*-frame-2.png >/dev/null 2>&1 || { echo "no image of the second frame"; exit 1; }
for png in "$dir/shots"/*.png; do
  file "$png" | grep -q 'PNG image data' || { echo "not a PNG: $png"; exit 1; }
  colours=$(identify -format '%k' "$png")
  [ "$colours" -gt 2 ] || { echo "$png holds $colours colours: nothing was drawn"; exit 1; }
done
echo "ok: $shots steps, $(ls "$dir/shots" | wc -l) images"
