// Entry point of the browser build: the show's own start-up (the page calls main after
// its start button; page.js handles the end), and the still frames the browser tests
// render and read back.
#include "runtime/clock.h"
#include "runtime/demo.h"
#include "offline/stills.h"
#include "web/glcompat.h"

#include <GL/glut.h>
#include <emscripten.h>

int main(int argc, char** argv) {
    return demoMain(argc, argv);
}

static RgbImage stillPicture;

extern "C" {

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
    return demoTime;
}

// Reads the canvas back through glReadPixels: 640 x 480 RGB bytes, top row first.
EMSCRIPTEN_KEEPALIVE const unsigned char* webStillsRead() {
    stillPicture = stillsReadPicture();
    return stillPicture.pixels.data();
}
}
