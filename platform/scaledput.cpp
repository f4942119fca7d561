// SPDX-License-Identifier: MIT
// Two pictures and two shared-memory images take turns: the caller reads a frame into one
// picture while the thread scales the other into an image the server has finished with.
// The thread alone uses the connection once started; the caller only hands work over.
#include "platform/scaledput.h"

#ifdef __EMSCRIPTEN__
bool scaledPutStart(int, int, std::string* why) {
    *why = "no X window";
    return false;
}
bool scaledPutActive() {
    return false;
}
uint32_t* scaledPutSource() {
    return nullptr;
}
void scaledPutShow(const std::shared_ptr<const NearestMap>&, const PutBox&, int, int) {}
void scaledPutStop() {}
#else
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <thread>
#include <vector>

namespace {

// One shared-memory image of the box's size.
struct Segment {
    XShmSegmentInfo info = {};
    XImage* image = nullptr;
    bool pending = false; // put, and the server has not reported it done
};

struct Job {
    int source = 0;
    std::shared_ptr<const NearestMap> map;
    PutBox box;
    int windowWidth = 0, windowHeight = 0;
};

struct Putter {
    Display* display = nullptr;
    Window window = 0;
    Visual* visual = nullptr;
    GC gc = nullptr;
    int completionType = 0;
    int sourceWidth = 0, sourceHeight = 0;

    // Shared with the caller, under `mutex`.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<uint32_t> sources[2];
    bool sourceBusy[2] = {false, false};
    int nextSource = 0;
    bool jobWaiting = false;
    Job job;
    bool stopping = false;
    std::atomic<bool> failed{false};

    // The thread's own.
    Segment segments[2];
    int nextSegment = 0;
    int lastWindowWidth = -1, lastWindowHeight = -1;
    bool barsNeeded = true;
    std::thread thread;
};

// Never destroyed while the process runs: the thread may still be waiting at exit.
Putter* putter = nullptr;

// Errors of the putter's own connection (a window destroyed under it, memory the server
// cannot attach) are noted, not fatal; every other connection's go where they went.
std::atomic<Display*> ownDisplay{nullptr};
std::atomic<bool> ownError{false};
XErrorHandler previousHandler = nullptr;

int onXError(Display* display, XErrorEvent* event) {
    if (display == ownDisplay.load()) {
        ownError = true;
        return 0;
    }
    return previousHandler ? previousHandler(display, event) : 0;
}

void destroySegment(Display* display, Segment& segment) {
    if (!segment.image) return;
    XShmDetach(display, &segment.info);
    XSync(display, False);
    segment.image->data = nullptr;
    XDestroyImage(segment.image);
    shmdt(segment.info.shmaddr);
    segment = Segment();
}

// The segment is marked for removal as soon as both sides have it, so it never outlives
// the process, however that ends.
bool createSegment(Putter& p, Segment& segment, int width, int height) {
    segment.image =
        XShmCreateImage(p.display, p.visual, 24, ZPixmap, nullptr, &segment.info, width, height);
    if (!segment.image) return false;
    const size_t size = size_t(segment.image->bytes_per_line) * height;
    segment.info.shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (segment.info.shmid >= 0)
        segment.info.shmaddr = (char*)shmat(segment.info.shmid, nullptr, 0);
    if (segment.info.shmid < 0 || segment.info.shmaddr == (char*)-1) {
        if (segment.info.shmid >= 0) shmctl(segment.info.shmid, IPC_RMID, nullptr);
        XDestroyImage(segment.image);
        segment = Segment();
        return false;
    }
    segment.image->data = segment.info.shmaddr;
    segment.info.readOnly = True;
    ownError = false;
    XShmAttach(p.display, &segment.info);
    XSync(p.display, False);
    shmctl(segment.info.shmid, IPC_RMID, nullptr);
    if (ownError) {
        segment.image->data = nullptr;
        XDestroyImage(segment.image);
        shmdt(segment.info.shmaddr);
        segment = Segment();
        return false;
    }
    return true;
}

// Takes the events that have come: exposures ask for the bars again, completions free
// their image. With `wait`, first waits for the connection to have something to read.
void takeEvents(Putter& p, bool wait) {
    if (wait && XPending(p.display) == 0) {
        pollfd readable = {ConnectionNumber(p.display), POLLIN, 0};
        poll(&readable, 1, 100);
    }
    while (XPending(p.display) > 0) {
        XEvent event;
        XNextEvent(p.display, &event);
        if (event.type == Expose) p.barsNeeded = true;
        if (event.type != p.completionType) continue;
        const ShmSeg done = reinterpret_cast<XShmCompletionEvent&>(event).shmseg;
        for (Segment& segment : p.segments)
            if (segment.image && segment.info.shmseg == done) segment.pending = false;
    }
    // A put that failed sends no completion: the window is gone, nothing more to show.
    if (ownError) p.failed = true;
}

// A server that has not reported a put done within five seconds (its report lost, the
// errors of this connection no longer noted) is given up on: GL takes over.
void waitForSegment(Putter& p, Segment& segment) {
    for (int round = 0; segment.pending && !p.failed; round++) {
        if (round == 50) {
            p.failed = true;
            break;
        }
        takeEvents(p, true);
    }
}

// Images of the box's size, made anew when it changes (the old ones once the server is
// done with them).
bool fitSegments(Putter& p, int width, int height) {
    Segment& first = p.segments[0];
    if (first.image && first.image->width == width && first.image->height == height) return true;
    for (Segment& segment : p.segments) {
        waitForSegment(p, segment);
        destroySegment(p.display, segment);
    }
    for (Segment& segment : p.segments)
        if (!createSegment(p, segment, width, height)) return false;
    p.barsNeeded = true;
    return true;
}

void paintBars(Putter& p, const Job& job) {
    const PutBox& box = job.box;
    const int right = box.x + box.width, bottom = box.y + box.height;
    XRectangle bars[4] = {
        {0, 0, (unsigned short)box.x, (unsigned short)job.windowHeight},
        {(short)right, 0, (unsigned short)(job.windowWidth - right),
         (unsigned short)job.windowHeight},
        {(short)box.x, 0, (unsigned short)box.width, (unsigned short)box.y},
        {(short)box.x, (short)bottom, (unsigned short)box.width,
         (unsigned short)(job.windowHeight - bottom)},
    };
    XRectangle drawn[4];
    int count = 0;
    for (const XRectangle& bar : bars)
        if (bar.width > 0 && bar.height > 0) drawn[count++] = bar;
    if (count > 0) XFillRectangles(p.display, p.window, p.gc, drawn, count);
}

void putPicture(Putter& p, const Job& job) {
    takeEvents(p, false);
    if (p.failed || !fitSegments(p, job.box.width, job.box.height)) {
        p.failed = true;
        return;
    }
    if (job.windowWidth != p.lastWindowWidth || job.windowHeight != p.lastWindowHeight) {
        p.lastWindowWidth = job.windowWidth;
        p.lastWindowHeight = job.windowHeight;
        p.barsNeeded = true;
    }
    Segment& segment = p.segments[p.nextSegment];
    p.nextSegment ^= 1;
    waitForSegment(p, segment);
    if (p.failed) return;
    scaleNearest(p.sources[job.source].data(), p.sourceWidth, *job.map,
                 reinterpret_cast<uint32_t*>(segment.image->data),
                 segment.image->bytes_per_line / 4);
    if (p.barsNeeded) {
        paintBars(p, job);
        p.barsNeeded = false;
    }
    XShmPutImage(p.display, p.window, p.gc, segment.image, 0, 0, job.box.x, job.box.y,
                 unsigned(job.box.width), unsigned(job.box.height), True);
    segment.pending = true;
    XFlush(p.display);
}

void work(Putter* p) {
    std::unique_lock<std::mutex> lock(p->mutex);
    for (;;) {
        p->changed.wait(lock, [p] { return p->jobWaiting || p->stopping; });
        if (!p->jobWaiting) break;
        const Job job = p->job;
        p->jobWaiting = false;
        p->changed.notify_all();
        lock.unlock();
        if (!p->failed) putPicture(*p, job);
        lock.lock();
        p->sourceBusy[job.source] = false;
        p->changed.notify_all();
    }
}

// 24-bit TrueColor in 32-bit pixels 0x00RRGGBB, in this processor's byte order: the
// layout of glReadPixels' GL_BGRA bytes read as one 32-bit word.
bool windowTakesBgra(Display* display, const XWindowAttributes& attributes) {
    const Visual* visual = attributes.visual;
    if (attributes.depth != 24 || !visual || visual->c_class != TrueColor ||
        visual->red_mask != 0xff0000 || visual->green_mask != 0xff00 || visual->blue_mask != 0xff)
        return false;
    const uint32_t one = 1;
    const bool littleEndian = *reinterpret_cast<const unsigned char*>(&one) == 1;
    if (ImageByteOrder(display) != (littleEndian ? LSBFirst : MSBFirst)) return false;
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
    bool found = false;
    for (int i = 0; i < count; i++)
        if (formats[i].depth == 24) found = formats[i].bits_per_pixel == 32;
    if (formats) XFree(formats);
    return found;
}

void closePutter(Putter* p) {
    for (Segment& segment : p->segments)
        destroySegment(p->display, segment);
    if (p->gc) XFreeGC(p->display, p->gc);
    XCloseDisplay(p->display);
    ownDisplay = nullptr;
    delete p;
}

} // namespace

bool scaledPutStart(int sourceWidth, int sourceHeight, std::string* why) {
    why->clear();
    if (putter) return true;
    Display* glDisplay = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (!glDisplay || drawable == None) {
        *why = "no X window";
        return false;
    }
    Display* display = XOpenDisplay(DisplayString(glDisplay));
    if (!display) {
        *why = "a second connection to the X server was refused";
        return false;
    }
    if (!previousHandler) previousHandler = XSetErrorHandler(onXError);
    ownDisplay = display;
    Putter* p = new Putter;
    p->display = display;
    p->window = drawable;
    p->sourceWidth = sourceWidth;
    p->sourceHeight = sourceHeight;
    XWindowAttributes attributes;
    if (!XShmQueryExtension(display))
        *why = "the X server has no MIT-SHM";
    else if (!XGetWindowAttributes(display, drawable, &attributes))
        *why = "the window cannot be read";
    else if (!windowTakesBgra(display, attributes))
        *why = "the window's pixels are not 32-bit 0x00RRGGBB";
    if (!why->empty()) {
        closePutter(p);
        return false;
    }
    p->visual = attributes.visual;
    XGCValues values = {};
    values.foreground = 0;
    values.graphics_exposures = False;
    p->gc = XCreateGC(display, drawable, GCForeground | GCGraphicsExposures, &values);
    p->completionType = XShmGetEventBase(display) + ShmCompletion;
    // Exposures reach every client that asks for them; this one repaints the bars.
    XSelectInput(display, drawable, ExposureMask);
    // A trial image: a server on another machine, or one that cannot reach this
    // process's memory, refuses the attachment.
    if (!createSegment(*p, p->segments[0], sourceWidth, sourceHeight)) {
        *why = "the X server cannot attach this process's shared memory";
        closePutter(p);
        return false;
    }
    for (std::vector<uint32_t>& source : p->sources)
        source.assign(size_t(sourceWidth) * sourceHeight, 0);
    p->thread = std::thread(work, p);
    putter = p;
    return true;
}

bool scaledPutActive() {
    return putter && !putter->failed;
}

uint32_t* scaledPutSource() {
    std::unique_lock<std::mutex> lock(putter->mutex);
    Putter* p = putter;
    p->changed.wait(lock, [p] { return !p->sourceBusy[p->nextSource]; });
    return p->sources[p->nextSource].data();
}

void scaledPutShow(const std::shared_ptr<const NearestMap>& map, const PutBox& box, int windowWidth,
                   int windowHeight) {
    std::unique_lock<std::mutex> lock(putter->mutex);
    Putter* p = putter;
    // One picture waits at most; the thread takes it before the next is handed over.
    p->changed.wait(lock, [p] { return !p->jobWaiting; });
    p->job.source = p->nextSource;
    p->job.map = map;
    p->job.box = box;
    p->job.windowWidth = windowWidth;
    p->job.windowHeight = windowHeight;
    p->sourceBusy[p->nextSource] = true;
    p->nextSource ^= 1;
    p->jobWaiting = true;
    p->changed.notify_all();
}

void scaledPutStop() {
    if (!putter) return;
    Putter* p = putter;
    {
        std::lock_guard<std::mutex> lock(p->mutex);
        p->stopping = true;
    }
    p->changed.notify_all();
    p->thread.join();
    for (Segment& segment : p->segments)
        waitForSegment(*p, segment);
    putter = nullptr;
    closePutter(p);
}
#endif
