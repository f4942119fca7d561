// A GL context with no window system: EGL on Mesa's surfaceless platform, with a
// pbuffer, bound to desktop OpenGL (a compatibility context, so GL 1.1 works whole).
#pragma once

// Creates the context with a `width` x `height` pbuffer and makes it current. The
// buffer has the sizes of the show's X visual (8 bits a colour channel, no alpha,
// 32-bit depth, 24 where 32 is missing, no stencil), so pictures drawn here equal the
// window's. `samples` above 0 asks for a multisampled surface. False, with a message
// on standard error, when no such context can be had.
bool headlessCreate(int width, int height, int samples = 0);
// Releases the context; safe to call when none exists.
void headlessDestroy();
// True while a headless context is current.
bool headlessActive();
