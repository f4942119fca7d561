// SPDX-License-Identifier: MIT
// The GLUT calls the browser's GLUT lacks: game mode (never possible in a page, so the
// show opens its window), the window choice and title, and the freeglut options.
#include <GL/freeglut.h>

extern "C" {

void glutGameModeString(const char*) {}

// GLUT_GAME_MODE_POSSIBLE and GLUT_GAME_MODE_ACTIVE are 0; every other query as well.
int glutGameModeGet(GLenum) {
    return 0;
}

int glutEnterGameMode(void) {
    return 0;
}

void glutLeaveGameMode(void) {}

// The page has one window, always current; its title is the page's own.
void glutSetWindow(int) {}

void glutSetWindowTitle(const char*) {}

void glutSetOption(GLenum, int) {}

void glutInitErrorFunc(void (*)(const char*, va_list)) {}
}
