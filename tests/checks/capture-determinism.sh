#!/usr/bin/env bash
# Captures the whole show twice at 30 frames a second and 320 x 240 and checks that
# every frame's hash is the same in both runs.
set -euo pipefail
capture=$1
assets=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for run in a b; do
  "$capture" --assets "$assets" --hashes "$work/$run.txt" --fps 30 --size 320x240 2>/dev/null
done
frames=$(wc -l < "$work/a.txt")
if ! cmp -s "$work/a.txt" "$work/b.txt"; then
  echo "the two captures differ:"
  diff "$work/a.txt" "$work/b.txt" | head
  exit 1
fi
echo "$frames frames, identical in both captures"
