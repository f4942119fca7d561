#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The layer check: the project's own tree passes; a small tree with one include pointing
# up, and one with a lower layer ending the process, fail with those lines named.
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
rm -rf "${tree:?}"/*
mkdir -p "$tree/geometry" "$tree/runtime" "$tree/textures"
printf 'void f() {\n  // exit(1) in a comment is fine\n  if (bad) exit(1);\n}\n' >"$tree/geometry/load.cpp"
printf 'void g() { std::abort(); }\n' >"$tree/textures/decode.cpp"
printf 'void h() { exit(2); }\nbool onExit(int);\n' >"$tree/runtime/main.cpp"
if out=$("$check" "$tree"); then
  echo "a lower layer ending the process was not caught"
  exit 1
fi
grep -qx 'geometry/load.cpp:3: geometry/ ends the process with exit; return the failure instead:   if (bad) exit(1);' <<<"$out"
grep -q '^textures/decode.cpp:1: textures/ ends the process with abort;' <<<"$out"
[[ $(wc -l <<<"$out") -eq 2 ]] || { echo "unexpected lines: $out"; exit 1; }
echo "layer check ok"
