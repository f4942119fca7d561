// SPDX-License-Identifier: MIT
// Turns the instrument groups into the finished piece. The closing fade follows the
// picture's own fade, read from the script (units 32 to 34), and comes before the room, so a short
// tail of reverb rings on after the show has ended. Each section's level is set on the master ahead
// of the limiter, so the quiet sections are never pressed against it.
#include "tools/soundtrack/mixdown.h"

#include "tools/soundtrack/effects.h"

#include <algorithm>
#include <cmath>
#include <utility>

// How deep each group dips under the kick, 0 to 1.
static const float bassDucking = 0.75f;
static const float padDucking = 0.55f;
static const float leadDucking = 0.25f;
static const double duckingRelease = 0.12;

// Sends into the room, and the level of the room and of the echo in the mix.
static const float drumRoom = 0.12f;
static const float padRoom = 0.3f;
static const float leadRoom = 0.35f;
static const float sweepRoom = 0.3f;
static const float echoRoom = 0.2f;
static const float echoLevel = 0.3f;
static const float roomLevel = 1.0f;

// Levels of the groups in the mix: kick, drums, bass, pads, leads, sweeps.
static const float groupLevels[6] = {0.6f, 1.0f, 0.8f, 0.9f, 1.3f, 1.0f};
// Gain into the limiter.
static const float masterGain = 1.05f;

Stereo mixSoundtrack(Score& score) {
    long frames = soundtrackFrames();
    std::vector<float> curve = duckingCurve(frames, score.kicks, duckingRelease);
    duckApply(score.bass, curve, bassDucking);
    duckApply(score.pads, curve, padDucking);
    duckApply(score.leads, curve, leadDucking);

    Stereo* groups[] = {&score.kick, &score.drums, &score.bass,
                        &score.pads, &score.leads, &score.sweeps};
    for (int g = 0; g < 6; g++) {
        stereoScale(*groups[g], groupLevels[g]);
        gainRamp(*groups[g], beatFrame(fadeBeat()), beatFrame(lastBeat()), 1.0f, 0.0f, true);
    }

    // The groups' buffers are reused once mixed, since buffers of this length are costly
    // to allocate: the kick's becomes the master, the bass's the echo and the sweeps'
    // the send into the room.
    Stereo& master = score.kick;
    for (Stereo* group : groups)
        if (group != &master) stereoMixInto(master, *group, 0, 1.0f);
    Stereo& echo = score.bass;
    std::fill(echo.left.begin(), echo.left.end(), 0.0f);
    std::fill(echo.right.begin(), echo.right.end(), 0.0f);
    echoProcess(score.leads, echo, beatFrame(0.75), 0.38f, 3500.0);
    stereoMixInto(master, echo, 0, echoLevel);

    Stereo& send = score.sweeps;
    stereoScale(send, sweepRoom);
    stereoMixInto(send, score.drums, 0, drumRoom);
    stereoMixInto(send, score.pads, 0, padRoom);
    stereoMixInto(send, score.leads, 0, leadRoom);
    stereoMixInto(send, echo, 0, echoRoom);
    reverbProcess(send, master, 0.82f, 0.5f, roomLevel);

    stereoScale(master, masterGain);
    gainAutomate(master, 0, stereoFrames(master), [](long frame) {
        double beat = double(frame) / sampleRate * beatsPerMinute / 60.0;
        return std::pow(10.0, sectionLevelDb(beat) / 20.0);
    });
    highpassDc(master, 15.0);
    limitPeaks(master, masterCeiling, 0.0015, 0.08);
    return std::move(master);
}
