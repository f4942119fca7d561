// SPDX-License-Identifier: MIT
// The mixdown of the soundtrack: ducking under the kick, the closing fade, echo and
// room, and the master limiter that leaves the piece ready to encode.
#pragma once
#include "tools/soundtrack/score.h"

// Peak level of the finished mix (-4 dBFS), leaving room for the peaks between
// samples and the MP3 coder's overshoot: decoded, no peak reaches -1 dBTP.
constexpr float masterCeiling = 0.63f;

// Mixes the groups of `score` into the finished stereo piece; `score` is used up.
Stereo mixSoundtrack(Score& score);
