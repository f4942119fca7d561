// SPDX-License-Identifier: MIT
// The soundtrack check: the show's own loaders (platform/audio) on a dummy device, after the
// show's own input-file rules (platform/inputfile), so the capture refuses what the show does.
#include "tools/capture/soundtrack.h"

#include "platform/audio.h"
#include "platform/inputfile.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

bool soundtrackPlayable(const std::string& path, std::string* why) {
    InputFile input = openInputFile(path.c_str());
    if (input.status != inputFileOpen) {
        *why = input.status == inputFileMissing ? "missing"
               : input.status == inputFileNotRegular
                   ? "not a regular file"
                   : std::string("cannot be read: ") + strerror(input.error);
        return false;
    }
    close(input.fd);
    // The capture plays nothing: the loaders need an open device, never a sound card.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!audioInit(44100)) {
        audioFree();
        *why = "the audio library cannot start";
        return false;
    }
    bool playable = audioStreamCreateFile(path.c_str()) != 0 || audioMusicLoad(path.c_str()) != 0;
    if (!playable)
        *why = audioErrorCode() == audioErrorFormat ? "not music the show can play"
                                                    : "cannot be opened";
    audioFree();
    return playable;
}
