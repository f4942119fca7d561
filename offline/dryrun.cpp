// SPDX-License-Identifier: MIT
// The dry run: the timeline's own playScript against a painter that only makes the
// noise filters' draws, so skipping and drawing cannot disagree.
#include "offline/dryrun.h"

#include "effects/overlays.h"
#include "runtime/timeline.h"

namespace {

class CountingPainter : public FramePainter {
  public:
    float scene(ScriptScene, const FrameValues& frame, float) override { return frame.sceneTime; }
    void overlay(ScriptOverlay overlay, const FrameValues& frame, float) override {
        if (scriptOverlayIsNoise(overlay)) noiseFilterOffsets(*frame.random);
    }
};

} // namespace

void skipFrame(float t) {
    CountingPainter painter;
    playScript(t, painter);
}

void skipFrames(int64_t count, FrameRate rate) {
    for (int64_t frame = 0; frame < count; frame++)
        skipFrame(frameDemoTime(frame, rate));
}
