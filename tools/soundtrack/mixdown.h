// The mixdown of the soundtrack: ducking under the kick, the closing fade, echo and
// room, and the master limiter that leaves the piece ready to encode.
#pragma once
#include "tools/soundtrack/score.h"

// Peak level of the finished mix (about -1 dBFS), leaving room for the MP3 decoder's
// overshoot.
constexpr float masterCeiling = 0.89f;

// Mixes the groups of `score` into the finished stereo piece; `score` is used up.
Stereo mixSoundtrack(Score& score);
