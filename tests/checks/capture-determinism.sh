#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Captures the whole show at 10 frames a second and 320 x 240, then checks that the same
# show drawn in other processes gives the same hash for every frame: stretches captured
# with --from (the frames before them counted, not drawn), the whole show split over
# three processes side by side (--jobs), and five --part runs in any order, joined.
# Every frame draws what a frame at any rate draws (a frame's random numbers, the lazily
# made textures, the hash table): 10 frames a second carry the state from frame to frame
# as any rate does.
set -euo pipefail
capture=$1
assets=$2
fps=10
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$capture" --assets "$assets" --hashes "$work/a.txt" --fps "$fps" --size 320x240 2>/dev/null
echo "$(wc -l < "$work/a.txt") frames in the whole capture"
# First frames of the stretches: the first n with n / fps x 184.1 / 960 >= from (no
# stretch starts within rounding of a frame time).
for stretch in "7.5 9" "13.9 14.6" "25 27" "33 34"; do
  set -- $stretch
  "$capture" --assets "$assets" --hashes "$work/part.txt" --fps "$fps" --size 320x240 \
    --from "$1" --to "$2" 2>/dev/null
  first=$(awk -v t="$1" -v r="$fps" 'BEGIN { n = int(t * 960 / 184.1 * r); while (n / r * 184.1 / 960 < t) n++; print n }')
  count=$(wc -l < "$work/part.txt")
  ((count > 0)) || { echo "no frames captured from $1 to $2"; exit 1; }
  # sed reads the whole file: a reader that stopped early would fail the pipeline.
  if ! sed -n "$((first + 1)),$((first + count))p" "$work/a.txt" | cmp -s - "$work/part.txt"; then
    echo "frames from $1 to $2 differ from the full capture's frames $first on"
    exit 1
  fi
  echo "frames from $1 to $2: $count, equal to the full capture's"
done
"$capture" --assets "$assets" --hashes "$work/jobs.txt" --fps "$fps" --size 320x240 --jobs 3 \
  2>/dev/null
cmp "$work/a.txt" "$work/jobs.txt" || { echo "--jobs 3 differs from one process"; exit 1; }
echo "--jobs 3: $(wc -l < "$work/jobs.txt") frames, equal to one process's"
for k in 4 2 5 1 3; do
  "$capture" --assets "$assets" --hashes "$work/fifth$k.txt" --fps "$fps" --size 320x240 \
    --part "$k/5" 2>/dev/null
done
"$capture" --join "$work"/fifth*.txt --hashes "$work/joined.txt" 2>/dev/null
cmp "$work/a.txt" "$work/joined.txt" || { echo "five parts joined differ from one process"; exit 1; }
echo "five parts run one by one and joined: equal to one process's"
