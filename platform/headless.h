// SPDX-License-Identifier: MIT
// A GL context with no window system (EGL on Mesa's surfaceless platform, a pbuffer, desktop
// OpenGL in a compatibility context, so GL 1.1 works whole) and the multisampling it offers.
#pragma once
#include <string>

// Creates the context with a `width` x `height` pbuffer and makes it current. The
// buffer has the sizes of the show's X visual (8 bits a colour channel, no alpha,
// 32-bit depth, 24 where 32 is missing, no stencil), so pictures drawn here equal the
// window's. `samples` above 0 asks for a multisampled surface. False when no such
// context can be had; headlessFailure then says why.
bool headlessCreate(int width, int height, int samples = 0);
// Why the last headlessCreate failed, one line without a line break: "headless GL:
// <what> (EGL error 0x<code>)"; empty before any failure.
std::string headlessFailure();
// Releases the context; safe to call when none exists.
void headlessDestroy();
// True while a headless context is current.
bool headlessActive();
// The largest EGL_SAMPLES of a desktop-OpenGL pbuffer configuration with 8 bits a
// colour channel on the surfaceless display, asked before any context is made; 0 when
// there is none or no display. Leaves the display initialised.
int headlessLargestSampleCount();
