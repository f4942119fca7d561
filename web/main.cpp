// SPDX-License-Identifier: MIT
// Entry point of the browser build: the show's own start-up on the music's clock (the page
// calls main after its start button; page.js handles the end), the page's ways in, and
// the still frames the browser tests render and read back.
#include "core/script.h"
#include "platform/counter.h"
#include "runtime/demo.h"
#include "offline/stills.h"
#include "runtime/runstate.h"
#include "runtime/shutdown.h"
#include "web/glcompat.h"

#include <GL/glut.h>
#include <emscripten.h>

// Hands the page the arguments as main received them, in Module.programArguments.
EM_JS(void, notePageArguments, (int argc, char** argv), {
    Module.programArguments = [];
    for (let i = 0; i < argc; i++)
        Module.programArguments.push(UTF8ToString(HEAP32[(argv >> 2) + i]));
});

// The music's position as heard, in nanoseconds (pagehooks.js): the show's clock.
EM_JS(double, audioClockNanoseconds, (), { return Module.audioClockNanoseconds(); });

static int64_t readAudioClock() {
    return int64_t(audioClockNanoseconds());
}

int main(int argc, char** argv) {
    notePageArguments(argc, argv);
    // The picture follows the music even when the browser plays it late.
    counterOverride(readAudioClock, 1000000000);
    return demoMain(argc, argv);
}

static RgbImage stillPicture;

extern "C" {

// Ends the show when its clock has passed the end of the script. A hidden page draws no
// frames, so the end the frames decide never comes while the music plays on; the page
// calls this meanwhile. Reads the clock without advancing it. Does nothing before the
// clock starts.
EMSCRIPTEN_KEEPALIVE void webEndIfDue() {
    const DemoClock& clock = showRun.clock;
    if (clock.counterFrequency == 0) return;
    double sinceLast = double(performanceCounter() - clock.currentCounter) * double(clock.rate);
    if (double(clock.skipCount) + clock.sum + sinceLast >= double(scriptEnd)) endShow();
}

// The show's idle step (its clock read) right before each frame is drawn: a busy page
// may run its frames with no idle call between them, and the picture must be of the
// music heard when it is drawn, not of the last idle call.
EMSCRIPTEN_KEEPALIVE void webBeforeFrame() {
    onIdle();
}

// A key of the show's keyboard ('+' or ESC) for the page's touch gestures.
EMSCRIPTEN_KEEPALIVE void webKey(int key) {
    onKeyboard(static_cast<unsigned char>(key), 0, 0);
}

// Opens the 640 x 480 GL canvas and starts the show as stills do, with the layer
// filling the gaps in `filledGaps` (CompatGap bits). Once per page load.
EMSCRIPTEN_KEEPALIVE void webStillsStart(unsigned filledGaps) {
    compatSetFilledGaps(filledGaps);
    int argc = 1;
    char name[] = "signalred";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(640, 480);
    glutCreateWindow(name);
    stillsStartUp(640, 480);
}

// Draws the frame at `time` alone onto the canvas.
EMSCRIPTEN_KEEPALIVE void webStillsDraw(float time) {
    stillsDrawAlone(time);
}

// The show's time in timeline units, for measurements of the running page.
EMSCRIPTEN_KEEPALIVE float webDemoTime() {
    return showRun.clock.demoTime;
}

// Reads the canvas back through glReadPixels: 640 x 480 RGB bytes, top row first.
EMSCRIPTEN_KEEPALIVE const unsigned char* webStillsRead() {
    stillPicture = stillsReadPicture();
    return stillPicture.pixels.data();
}
}
