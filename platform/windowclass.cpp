// The class is set through the GL context's own X display connection, right after the
// window is created, in the same request stream as its mapping, so a window manager
// reading it on the map request already finds it.
#include "platform/windowclass.h"

#ifdef __EMSCRIPTEN__
// A browser's canvas has no X window; the page names itself.
void setCurrentWindowClass(const char*, const char*) {}
#else
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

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
#endif
