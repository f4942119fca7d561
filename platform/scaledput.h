// SPDX-License-Identifier: MIT
// A picture scaled by nearest neighbour on the CPU (platform/nearestmap) and put into a
// box of the current GL window through the X server's shared memory (MIT-SHM), with
// black bars, beside GL.
#pragma once
#include "platform/nearestmap.h"

#include <cstdint>
#include <memory>
#include <string>

// A rectangle in X window coordinates (pixels, origin at the top-left corner).
struct PutBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Starts putting pictures into the GL context's current X window: a connection of its
// own to the same X server and a thread that scales and puts, so the next frame is drawn
// meanwhile. False, with the reason in `why`, where this cannot work: no X window is
// current (a headless context, the browser), the server lacks MIT-SHM or cannot attach
// this process's shared memory, or the window's pixels are not 24-bit TrueColor stored
// as 32-bit 0x00RRGGBB in this processor's byte order. The pictures have
// `sourceWidth` x `sourceHeight` pixels.
bool scaledPutStart(int sourceWidth, int sourceHeight, std::string* why);
// True between a successful scaledPutStart and scaledPutStop.
bool scaledPutActive();
// Where to read the next picture (GL_BGRA, GL_UNSIGNED_BYTE, rows from the bottom up,
// 4-byte pixels without padding): a buffer the thread is done with (waits for that).
uint32_t* scaledPutSource();
// Hands the picture in the last buffer scaledPutSource gave to the thread: it is scaled
// by `map` into `box` (of the map's size) of a window of windowWidth x windowHeight, and
// the rest of the window is painted black whenever the window's size changes or it is
// exposed. Returns at once.
void scaledPutShow(const std::shared_ptr<const NearestMap>& map, const PutBox& box, int windowWidth,
                   int windowHeight);
// Waits for the pictures handed over, ends the thread and gives back the connection and
// the shared memory. Safe to call when not started.
void scaledPutStop();
