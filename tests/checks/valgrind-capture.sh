#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the capture tool under valgrind's memcheck over two stretches of the show: the
# opening into hashes (every start-up path, the first frames drawn from the start), and
# 20 to 27 into an MP4 (the frames before it counted, not drawn; the orbit under the mask
# and emblem, the finale and the four scenes, with both pictures made on first use; the
# frames through the writer thread and the pipe to ffmpeg). Fails on any invalid read or
# write and on memory definitely lost.
set -euo pipefail
capture=$1
assets=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# memcheck NAME ARGS...: the capture under memcheck; its log is shown when it fails.
memcheck() {
  local name=$1
  shift
  valgrind --quiet --leak-check=full --errors-for-leak-kinds=definite --error-exitcode=99 \
    --suppressions="$here/valgrind.supp" \
    "$capture" --assets "$assets" --fps 2 --size 160x120 "$@" 2>"$work/log-$name.txt" || {
      cat "$work/log-$name.txt"
      echo "valgrind found errors in the capture of $name"
      exit 1
    }
}
memcheck "0 to 2" --hashes "$work/hashes.txt" --from 0 --to 2
echo "capture of 0 to 2: $(wc -l <"$work/hashes.txt") frames, no memory errors"
memcheck "20 to 27 into an MP4" --output "$work/part.mp4" --from 20 --to 27
frames=$(ffprobe -v error -select_streams v -count_packets -show_entries stream=nb_read_packets \
  -of csv=p=0 "$work/part.mp4")
echo "capture of 20 to 27 into an MP4: $frames frames, no memory errors"
((frames > 60)) || { echo "the MP4 holds $frames frames, not the 73 of 20 to 27"; exit 1; }
