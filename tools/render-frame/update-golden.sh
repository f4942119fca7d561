#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Regenerates the golden frames of the tests (tests/golden/*.png, listed in
# tests/golden/frames.txt) after an intended change of the pictures. They are drawn on
# the headless context, whose buffer has the window's sizes (8 bits a colour channel).
# Usage: tools/render-frame/update-golden.sh [build-folder]   (default: build)
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$repo/build}
cmake --build "$build" --target signalred-render-frame -j2
"$build/tools/render-frame/signalred-render-frame" --assets "$repo/assets" \
  --update-golden "$repo/tests/golden"
echo "Look at every changed picture before committing it."
