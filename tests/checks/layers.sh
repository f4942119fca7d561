#!/usr/bin/env bash
# The include-layer check: the project's own tree passes, and a small tree with one
# include pointing up fails with that line named.
set -euo pipefail
check=$1/scripts/check-layers
"$check"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/core" "$tree/effects" "$tree/tests"
printf '#include "core/render.h"\n#include "effects/scenes.h"\n' >"$tree/core/bad.cpp"
printf '#include "core/render.h"\n#include "textures/images.h"\n' >"$tree/effects/good.cpp"
printf '#include "runtime/demo.h"\n' >"$tree/tests/any.cpp"
if out=$("$check" "$tree"); then
  echo "an include pointing up was not caught"
  exit 1
fi
grep -qx 'core/bad.cpp:2: core/ includes effects/scenes.h from effects/, a layer above it: #include "effects/scenes.h"' <<<"$out"
[[ $(wc -l <<<"$out") -eq 1 ]] || { echo "unexpected lines: $out"; exit 1; }
echo "layer check ok"
