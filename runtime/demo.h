// SPDX-License-Identifier: MIT
// The program's start-up, its GLUT callbacks and every way it ends.
// One thread: main and all callbacks run on the thread of GLUT's main loop.
#pragma once
#include <string>

// The program: opens the display, prepares everything, starts the music and the
// clock, and runs GLUT's main loop. Returns the exit status if the loop returns.
int demoMain(int argc, char** argv);

// Loads the models, creates the start-up textures and sets the global GL state.
// Needs a current GL context (a GLUT window, or the headless context). False when the
// run has failed (showState.fault: a model set that cannot be used, the budget spent).
bool setupDemo();
// Prints what the run noted that does not end it (showState.notices) on standard error
// and clears it; entry points call it after the start-up and after each frame.
void printShowNotices();
// Prints the notices, then the run's failure (showState.fault) on its stream; the caller
// exits with 1.
void printShowFault();
// One frame at `showTime` without the buffer swap: identity matrices, then the
// timeline. Draws nothing of the script outside [0, scriptEnd). The run can fail in it
// (the creation budget spent): showState.fault.
void drawFrame(float showTime);
// Forgets everything a run made or changed (the creation budget, the generator, the
// hash table, the textures, the models, and showRun: the clock, the window, the ending
// hook), so that the next setupDemo starts as a new process would (tests and tools; the
// context that made the textures is current).
void showReset();

void onIdle();
void onDisplay();
void onReshape(int width, int height);
void onKeyboard(unsigned char key, int x, int y);
