// SPDX-License-Identifier: MIT
// The headless context in the browser: there is none, the page always has its canvas.
// Only headlessActive is asked by the show; the others answer as on a machine without EGL.
#include "platform/headless.h"

#include <string>

bool headlessCreate(int, int, int) {
    return false;
}

std::string headlessFailure() {
    return "no headless GL context in the browser";
}

void headlessDestroy() {}

bool headlessActive() {
    return false;
}
