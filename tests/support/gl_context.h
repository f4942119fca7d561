// SPDX-License-Identifier: MIT
// The headless GL context the GL tests draw into: created once per test process,
// 640 x 480, and kept current until the process ends; and framebuffer objects on it.
#pragma once

// Makes the shared headless context current; fails the calling test when none can be had.
void requireGlContext();

// Whether the shared context offers framebuffer objects (their functions are looked up
// on the first call).
bool offscreenTargetsAvailable();

// A width x height framebuffer object with colour (RGBA8) and depth (24 bits), bound for
// its lifetime and filled with a stray colour (0.2, 0.6, 0.4) so that a pixel nothing
// drew shows; when it goes, the default framebuffer is bound again. Needs
// offscreenTargetsAvailable().
class OffscreenTarget {
  public:
    OffscreenTarget(int width, int height);
    ~OffscreenTarget();
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    const int width, height;

  private:
    unsigned framebuffer = 0, color = 0, depth = 0;
};

// The show's own four models from the source tree's assets, loaded afresh on the shared
// context whatever other tests of this process loaded before; leaves the creation budget
// at 100000. Fails the calling test when they do not load.
void requireShowModels();

// Around a test's drawing on the show's models: begin makes the shared context current,
// starts the show's state afresh with a creation budget of 100000 and pushes every GL
// attribute; end sets both matrices back to identity and pops, so later tests of the
// process find OpenGL's initial state again.
void beginDrawingPass();
void endDrawingPass();
