// SPDX-License-Identifier: MIT
// How a frame reaches a window of any size: the show's 640 x 480 picture shown in the
// largest centred 4:3 box of the window, with black bars around it.
#pragma once
#include "platform/nearestmap.h"

#include <memory>
#include <string>

// A rectangle in GL window coordinates (pixels, origin at the bottom-left corner).
struct ScreenBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The size of the show's own picture.
constexpr int pictureWidth = 640;
constexpr int pictureHeight = 480;

enum PresentMode {
    presentDirect, // the window is 640 x 480: the frame is drawn straight into it
    presentScaled, // drawn at 640 x 480 in a corner of the back buffer, then scaled into the box:
                   // read back and scaled on the CPU into the window (platform/scaledput)
                   // where the X server allows, else by GL's texture pass; the same pixels
    presentNative, // drawn at the box's own size inside the box
};

// What one frame does in a window of a given size.
struct PresentPlan {
    PresentMode mode = presentDirect;
    ScreenBox box;  // where the picture is seen; the rest of the window is black
    ScreenBox area; // where the scenes draw (viewport and scissor)
};

// The largest 4:3 box inside width x height, centred (an odd pixel left over goes to
// the right or top bar). Empty when either side is below 1.
ScreenBox aspectBox(int width, int height);

// The plan for a width x height window. `native` draws at the box's size instead of
// 640 x 480. A window smaller than 640 x 480 on either side cannot hold the 640 x 480
// area and is drawn natively. `areaAtTop` puts the 640 x 480 area in the top-left
// corner of the back buffer rather than the bottom-left: the corner where the buffer's
// first stored row lies, so the scenes are rasterised with the same window coordinates
// as in a 640 x 480 window and give the same pixels (X window buffers on Mesa store the
// top row first; off-screen framebuffers store the bottom row first).
PresentPlan planPresentation(int width, int height, bool native, bool areaAtTop);

// Window-pixel x of the picture's column that box column `boxX` shows under
// nearest-neighbour scaling (0 <= boxX < boxWidth); the same rule for rows.
int pictureColumnOf(int boxX, int boxWidth, int pictureSize);

// Presentation state of the program's one window.
struct Presenter {
    int windowWidth = pictureWidth;
    int windowHeight = pictureHeight;
    bool native = false;
    bool areaAtTop = true;
    unsigned texture = 0; // holds the 640 x 480 picture between drawing and scaling
    // The CPU's scaling: tried at the first scaled frame; why it is not used, when not.
    bool putTried = false;
    std::string putRefusal;
    bool putPending = false; // this frame's picture is read back, waiting for presentShow
    // GL's scaling pass as a map, for the window size it was learned at (none where
    // the pass at that size is no such map).
    std::shared_ptr<const NearestMap> map;
    int mapWindowWidth = 0;
    int mapWindowHeight = 0;
    bool lastScaledOnCpu = false; // how the latest scaled frame was scaled
};

extern Presenter presenter;

// Draws one frame through `draw` (which must not change the viewport or the scissor
// outside its own attribute pushes) according to the plan for the presenter's window
// size, leaving it ready for presentShow. Needs a current GL context.
void presentFrame(void (*draw)());
// Scales whatever the 640 x 480 area holds into the box again, with black bars: the
// work a frame adds to the scenes in the scaled mode (a plain clear in the others).
void presentFloorFrame();
// Runs GL's scaling pass over a picture of coordinates in the current framebuffer (for
// the presenter's window size, in the scaled mode; the area and the box are overwritten)
// and reads off which picture pixel each box pixel shows, so the CPU's scaling repeats
// the pass exactly. False when the pass follows no such map (or the mode is not scaled).
bool learnScalingMap(NearestMap* map);
// Shows the frame presentFrame or presentFloorFrame made: hands the read-back picture
// to the CPU's scaling, or swaps the GL window's buffers.
void presentShow();
// How the scaled mode's frames reach the window, for the statistics; empty before the
// first scaled frame.
std::string presentScalingWay();
// Waits until the X server has every picture handed to the CPU's scaling and ends it:
// before the window goes. Does nothing when it was not used.
void presentStopScaling();
// Releases the presenter's texture (the context must be current).
void presentRelease();
