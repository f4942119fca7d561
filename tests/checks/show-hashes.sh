#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The whole show's pictures, frame by frame: captures at 10 and 60 frames a second must
# give exactly the committed hash of every frame (tests/golden/hashes/show-*fps.txt).
# A change that is meant to alter the picture regenerates them with --update.
set -euo pipefail
capture=$1
assets=$2
golden=$3
update=${4:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for fps in 10 60; do
  "$capture" --assets "$assets" --hashes "$work/$fps.txt" --fps "$fps" 2>/dev/null
  expected=$golden/show-${fps}fps.txt
  if [[ $update == --update ]]; then
    cp "$work/$fps.txt" "$expected"
    echo "$fps fps: $(wc -l <"$expected") hashes written to $expected"
  elif cmp -s "$work/$fps.txt" "$expected"; then
    echo "$fps fps: all $(wc -l <"$expected") frames equal"
  else
    first=$(cmp "$work/$fps.txt" "$expected" | head -n1 | sed -E 's/.* line ([0-9]+)/\1/')
    changed=$(diff <(cat "$work/$fps.txt") "$expected" | grep -c '^<' || true)
    echo "$fps fps: $changed frames differ, the first is frame $((first - 1))" \
      "(demoTime $(awk -v n="$((first - 1))" -v r="$fps" 'BEGIN { printf "%.4f", n / r * 184.1 / 960 }'))"
    status=1
  fi
done
exit $status
