// SPDX-License-Identifier: MIT
// The window and display are reached through the GL context's own X display connection
// (glXGetCurrentDisplay), so GLUT's connection is the one used. In a browser there is no
// X window: every call does nothing there.
#include "platform/xwindow.h"

#ifdef __EMSCRIPTEN__
void setCurrentWindowClass(const char*, const char*) {}
bool currentScreenSize(int*, int*) {
    return false;
}
bool takeWaitingInput() {
    return false;
}
void coverScreenWithCurrentWindow(int, int) {}
void ignoreDisplayErrors() {}
void onDisplayLost(void (*)()) {}
bool displayServerGone() {
    return false;
}
bool displayIsXwayland() {
    return false;
}
#else
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <unistd.h>

// Set right after the window is created, in the same request stream as its mapping, so
// a window manager reading it on the map request already finds it.
void setCurrentWindowClass(const char* instance, const char* className) {
    Display* display = glXGetCurrentDisplay();
    GLXDrawable window = glXGetCurrentDrawable();
    if (!display || window == None) return;
    XClassHint hint;
    hint.res_name = const_cast<char*>(instance);
    hint.res_class = const_cast<char*>(className);
    XSetClassHint(display, window, &hint);
    XFlush(display);
}

bool currentScreenSize(int* width, int* height) {
    Display* display = glXGetCurrentDisplay();
    if (!display) return false;
    XWindowAttributes root;
    if (!XGetWindowAttributes(display, DefaultRootWindow(display), &root)) return false;
    *width = root.width;
    *height = root.height;
    return true;
}

void coverScreenWithCurrentWindow(int width, int height) {
    Display* display = glXGetCurrentDisplay();
    GLXDrawable window = glXGetCurrentDrawable();
    if (!display || window == None) return;
    XMoveResizeWindow(display, window, 0, 0, unsigned(width), unsigned(height));
    XFlush(display);
}

bool takeWaitingInput() {
    Display* display = glXGetCurrentDisplay();
    if (!display) return false;
    XEvent event;
    bool waiting = false;
    while (XCheckMaskEvent(display, KeyPressMask | ButtonPressMask, &event))
        waiting = true;
    while (XCheckTypedEvent(display, ClientMessage, &event))
        waiting = true;
    return waiting;
}

static int ignoreError(Display*, XErrorEvent*) {
    return 0;
}

void ignoreDisplayErrors() {
    XSetErrorHandler(ignoreError);
}

static void (*displayLost)() = nullptr;

// `displayLost` ends the process; were it to return, Xlib ends it after this handler.
// Connections used by two threads (runtime's scaled picture has its own) may both break
// at once: the first one reports, the other waits for the end it brings.
static std::atomic_flag lossReported = ATOMIC_FLAG_INIT;

static int onIoError(Display*) {
    if (lossReported.test_and_set())
        for (;;)
            pause();
    if (displayLost) displayLost();
    return 0;
}

// A connection of the program's own to the same server, only to tell whether the
// server is still there: its socket reads as closed once the server is gone.
static int watchSocket = -1;

// Waits up to `milliseconds` for the watching connection to close; poll is safe in a
// signal handler. A server killed a moment ago may still be closing its sockets.
static bool serverGone(int milliseconds) {
    if (watchSocket < 0) return false;
    pollfd watch = {watchSocket, POLLRDHUP, 0};
    if (poll(&watch, 1, milliseconds) <= 0) return false;
    return (watch.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

// Runs once (SA_RESETHAND): when the server is there (its socket still open after 0.3 s),
// returning repeats the fault with the default action, so a real fault still ends in a
// crash and a core.
static void onFault(int) {
    int saved = errno;
    if (serverGone(300) && displayLost) {
        if (lossReported.test_and_set())
            for (;;)
                pause();
        displayLost();
    }
    errno = saved;
}

void onDisplayLost(void (*lost)()) {
    displayLost = lost;
    XSetIOErrorHandler(onIoError);
    // Opened before GLUT's, and kept to the end; none (no fault handling) when the
    // display cannot be opened, which GLUT then reports itself.
    if (Display* watch = XOpenDisplay(nullptr)) {
        watchSocket = ConnectionNumber(watch);
        struct sigaction action = {};
        action.sa_handler = onFault;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND | SA_NODEFER;
        sigaction(SIGSEGV, &action, nullptr);
        sigaction(SIGBUS, &action, nullptr);
    }
}
bool displayServerGone() {
    return serverGone(300);
}

// Asked of an X server that has just accepted the connection; an Xwayland without
// RandR (none is known) counts as another server.
static bool hasXwaylandOutput(Display* display) {
    int eventBase = 0, errorBase = 0;
    if (!XRRQueryExtension(display, &eventBase, &errorBase)) return false;
    XRRScreenResources* screen = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    if (!screen) return false;
    bool found = false;
    for (int i = 0; i < screen->noutput && !found; i++) {
        XRROutputInfo* output = XRRGetOutputInfo(display, screen, screen->outputs[i]);
        if (!output) continue;
        found = output->name && strncmp(output->name, "XWAYLAND", 8) == 0;
        XRRFreeOutputInfo(output);
    }
    XRRFreeScreenResources(screen);
    return found;
}

bool displayIsXwayland() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    int opcode = 0, event = 0, error = 0;
    bool xwayland =
        XQueryExtension(display, "XWAYLAND", &opcode, &event, &error) || hasXwaylandOutput(display);
    XCloseDisplay(display);
    return xwayland;
}
#endif
