#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the capture tool under valgrind's memcheck over two stretches of the show: the
# opening (every start-up path) and 24 to 27 (the frames before it counted, not drawn;
# both lazily made textures, the finale); then a short MP4, whose frames go through the
# writer thread and the pipe to ffmpeg. Fails on any invalid read or write and on
# memory definitely lost.
set -euo pipefail
capture=$1
assets=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for range in "0 2" "24 27"; do
  set -- $range
  valgrind --quiet --leak-check=full --errors-for-leak-kinds=definite --error-exitcode=99 \
    --suppressions="$here/valgrind.supp" \
    "$capture" --assets "$assets" --hashes "$work/hashes-$1.txt" --from "$1" --to "$2" \
    --fps 2 --size 160x120 2>"$work/log-$1.txt" || {
      cat "$work/log-$1.txt"
      echo "valgrind found errors in the capture of $1 to $2"
      exit 1
    }
  echo "capture of $1 to $2: $(wc -l < "$work/hashes-$1.txt") frames, no memory errors"
done
valgrind --quiet --leak-check=full --errors-for-leak-kinds=definite --error-exitcode=99 \
  --suppressions="$here/valgrind.supp" \
  "$capture" --assets "$assets" --output "$work/part.mp4" --from 20 --to 20.3 --fps 10 \
  --size 160x120 2>"$work/log-mp4.txt" || {
    cat "$work/log-mp4.txt"
    echo "valgrind found errors in the capture of an MP4"
    exit 1
  }
echo "capture of an MP4 from 20 to 20.3: no memory errors"
