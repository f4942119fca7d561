// The headless context in the browser: there is none, the page always has its canvas.
// Only headlessActive is asked by the show; the others answer as on a machine without EGL.
#include "platform/headless.h"

#include <cstdio>

bool headlessCreate(int, int, int) {
    fputs("no headless GL context in the browser\n", stderr);
    return false;
}

void headlessDestroy() {}

bool headlessActive() {
    return false;
}
