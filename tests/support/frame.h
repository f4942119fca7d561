// The show's state and per-frame values for tests that draw scenes and overlays
// directly: the state as a run's first frame finds it, and frame values to draw with.
#pragma once
#include "core/frame.h"
#include "core/render.h"
#include "core/state.h"
#include "geometry/models.h"

#include <string>
#include <unistd.h>

// The generator where it stands after the start-up textures (262,240 draws from state
// 1: the sphere map's 96, the noise texture's 262,144), the hash table not yet shuffled.
inline void startAsTheShow() {
    showState.random.state = 1;
    for (int n = 0; n < 262240; n++)
        randomNext();
    noiseHashReset();
}

inline FrameValues testFrame(float sceneTime = 0.0f, float brightness = 1.0f,
                             float widthFactor = 1.0f) {
    FrameValues frame;
    frame.showTime = sceneTime;
    frame.sceneTime = sceneTime;
    frame.brightness = brightness;
    frame.widthFactor = widthFactor;
    frame.random = &showState.random;
    return frame;
}

// Loads the show's models once when they stand in the assets folder (the working folder
// becomes that folder); the drawers draw nothing before, so a state test stays
// meaningful without them. False when they are not there.
inline bool loadShowModelsIfPresent() {
    static bool loaded = false, tried = false;
    if (tried) return loaded;
    tried = true;
    const std::string folder = SIGNALRED_SOURCE_DIR "/assets";
    for (const char* name : {"t80.3ds", "box2.3ds", "p08luger.3ds", "mini_me4.3ds"})
        if (access((folder + "/" + name).c_str(), R_OK) != 0) return false;
    if (chdir(folder.c_str()) != 0) return false;
    loadModels();
    loaded = true;
    return true;
}
