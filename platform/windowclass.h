// The window's class for desktops: task bars, docks and window managers group and name
// a window by its WM_CLASS (instance and class name) rather than by its title.
#pragma once

// Sets WM_CLASS of the GL context's current window (a GLX window of GLUT) to
// `instance`, `className`. Does nothing when no window is current.
void setCurrentWindowClass(const char* instance, const char* className);
