// Counting the random draws of skipped frames from the timeline's own decisions:
// the branch, the rotating scene and the segments within the cuts.
#include "runtime/dryrun.h"

#include "core/random.h"
#include "core/render.h"
#include "runtime/clock.h"
#include "runtime/timeline.h"

// Each noise filter takes two draws, its two texture offsets.
static const int filterDraws = 2;

// The segments below are tested against demoTime, as the timeline tests them.
static int cutsDraws() {
    int draws = 0;
    if (inSegment(13.5f, 14)) draws += filterDraws; // fading in over the lit cut
    if (inSegment(14, 14.5f)) draws += filterDraws; // fading out over the glow cut
    if (inSegment(6, 10)) draws += filterDraws + 2; // the filter, then the panel's pair
    return draws;
}

int frameRandomDraws(float t) {
    const float saved = demoTime;
    demoTime = t;
    int draws = 0;
    switch (timelineBranch(t)) {
    case branchCuts:
        draws = cutsDraws();
        break;
    case branchMiniMe:
    case branchFinale:
    case branchRotating:
    case branchPhoto:
        draws = filterDraws;
        break;
    case branchOpening:
    case branchOrbit:
    case branchEnd:
    case branchNone:
        break;
    }
    demoTime = saved;
    return draws;
}

bool frameUsesNoiseHash(float t) {
    switch (timelineBranch(t)) {
    case branchOpening:
    case branchFinale:
        return true;
    case branchRotating:
        return rotatingScene(t) == 0;
    default:
        return false;
    }
}

void skipFrames(int64_t count, FrameRate rate) {
    for (int64_t frame = 0; frame < count; frame++) {
        const float t = frameDemoTime(frame, rate);
        if (frameUsesNoiseHash(t)) noiseHash(0, 0, 0); // shuffles the table on first use
        for (int draws = frameRandomDraws(t); draws > 0; draws--)
            randomNext();
    }
}
