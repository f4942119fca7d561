// SPDX-License-Identifier: MIT
// The capture's soundtrack, checked before anything is drawn the way the show opens it:
// only a regular file, its kind told from its first bytes by the show's audio library.
#pragma once
#include <string>

// True when the show could play the file at `path` (a stream SDL_mixer recognises by its
// content, or a tracker module); otherwise false with the reason in `why` ("missing",
// "not a regular file", "cannot be read: ...", "not music the show can play"). Reads at
// most the audio library's module size limit and uses no sound device.
bool soundtrackPlayable(const std::string& path, std::string* why);
