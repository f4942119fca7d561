// SPDX-License-Identifier: MIT
// Centring on a small screen leaves the same margin on both sides, which a window
// manager's frame (a title bar above, borders around) needs to stay on the screen.
#include "runtime/windowplace.h"

#include <algorithm>

static const int windowWidth = 640, windowHeight = 480;
static const int usualX = 176, usualY = 132;

WindowPlace windowPlace(int screenWidth, int screenHeight) {
    int x = std::min(usualX, std::max(0, (screenWidth - windowWidth) / 2));
    int y = std::min(usualY, std::max(0, (screenHeight - windowHeight) / 2));
    return WindowPlace{x, y};
}
