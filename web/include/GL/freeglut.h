// SPDX-License-Identifier: MIT
// The freeglut header the show includes, for the browser: the standard GLUT calls of
// the emulation plus the few freeglut extensions the show uses, made in glutextras.cpp.
#pragma once
#include <GL/freeglut_std.h>
#include <stdarg.h>

#ifdef __cplusplus
extern "C" {
#endif

// glutSetOption and glutGet: what happens when the window is closed.
#define GLUT_ACTION_ON_WINDOW_CLOSE 0x01F9
#define GLUT_ACTION_EXIT 0
#define GLUT_ACTION_GLUTMAINLOOP_RETURNS 1
#define GLUT_ACTION_CONTINUE_EXECUTION 2

// Accepted and ignored: a page has no window to close apart from the browser's tab.
void glutSetOption(GLenum what, int value);

// Accepted and ignored: the emulation reports its own errors.
void glutInitErrorFunc(void (*callback)(const char* format, va_list args));

#ifdef __cplusplus
}
#endif
