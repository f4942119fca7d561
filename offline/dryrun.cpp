// SPDX-License-Identifier: MIT
// The dry run: the timeline's own playScript against a painter that only makes the draws
// each overlay's drawing would (effects/kinds), so skipping and drawing cannot disagree.
#include "offline/dryrun.h"

#include "core/random.h"
#include "effects/kinds.h"
#include "runtime/timeline.h"

namespace {

class CountingPainter : public FramePainter {
  public:
    float scene(ScriptScene, const FrameValues& frame, float) override { return frame.sceneTime; }
    void overlay(ScriptOverlay overlay, const FrameValues& frame, float) override {
        for (int k = 0; k < overlayKinds[overlay].drawDraws; k++)
            frame.random->next();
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
