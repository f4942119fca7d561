// SPDX-License-Identifier: MIT
// Start-up, callbacks and shutdown of the show. All loading and texture work is done
// before the music and the clock start, so a slow start never shifts the show.
#include "runtime/demo.h"

#include "core/state.h"
#include "geometry/models.h"
#include "platform/audio.h"
#include "platform/datafiles.h"
#include "platform/headless.h"
#include "platform/sleep.h"
#include "platform/xwindow.h"
#include "runtime/clock.h"
#include "runtime/livestats.h"
#include "runtime/presentation.h"
#include "runtime/resume.h"
#include "runtime/runstate.h"
#include "runtime/screenfollow.h"
#include "runtime/shutdown.h"
#include "runtime/signals.h"
#include "runtime/timeline.h"
#include "runtime/windowplace.h"
#include "textures/images.h"
#include "textures/procedural.h"

#include <GL/freeglut.h>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

static const char* const musicFile = "tembrix2.mp3";
// What task bars and window managers show: the title, and the class (instance, class).
static const char* const windowTitle = "Signal Red";
static const char* const windowInstance = "signalred";
static const char* const windowClass = "SignalRed";

// The program's name as typed, for GLUT's messages and the advice on sound.
static const char* programName = "signalred";

// True when the show covers the screen (game mode, or a window standing in for it).
static bool coversScreen = false;

// At (176, 132), or further up and left on a small screen, so it is all on the screen.
static void openWindow(const char* title) {
    WindowPlace place = windowPlace(glutGet(GLUT_SCREEN_WIDTH), glutGet(GLUT_SCREEN_HEIGHT));
    glutInitWindowSize(640, 480);
    glutInitWindowPosition(place.x, place.y);
    showRun.leaving.windowId = glutCreateWindow(title);
}

// Full screen: the 640x480 game mode when the display can switch to it. Otherwise
// (Xvfb and most desktops today) a window that covers the screen from (0, 0), which
// stands in for it: the frames show the 640 x 480 picture in the centred 4:3 box. The
// size and place are given at creation, so the window covers the screen also where no
// window manager acts on the full-screen request. On Xwayland, whose modes are only
// emulated, the stand-in window always: a compositor may fail on game mode's window,
// which takes the screen past the window manager (weston 10 aborts, and every
// application of the session with it).
static void openFullScreen(const char* title) {
    glutGameModeString("640x480:16");
    if (!displayIsXwayland() && glutGameModeGet(GLUT_GAME_MODE_POSSIBLE)) {
        glutEnterGameMode();
        showRun.leaving.gameModeActive = glutGameModeGet(GLUT_GAME_MODE_ACTIVE) != 0;
        // Every exit, the failure paths of the lower layers too, gives the mode back.
        if (showRun.leaving.gameModeActive) {
            atexit(leaveGameMode);
            // GLUT names its game mode window itself ("FREEGLUT").
            glutSetWindowTitle(title);
        }
    }
    if (!showRun.leaving.gameModeActive) {
        glutInitWindowSize(glutGet(GLUT_SCREEN_WIDTH), glutGet(GLUT_SCREEN_HEIGHT));
        glutInitWindowPosition(0, 0);
        showRun.leaving.windowId = glutCreateWindow(title);
        glutFullScreen();
    }
    coversScreen = true;
}

// Ends the show, as ESC does, when a stop signal has come.
static void endIfSignalled() {
    if (int signal = pendingStopSignal()) {
        showRun.leaving.endAsked = true;
        endShowWith(stopSignalStatus(signal));
    }
}

bool setupDemo() {
    if (!headlessActive()) glutSetWindow(1);
    if (loadModels().verdict != modelsLoaded) return false;
    // The models take the longest; a stop signal need not wait for the textures too.
    endIfSignalled();
    bindSphereMap();
    bindNoiseTexture();
    bindSilhouetteMask();
    bindPanelOverlay();
    bindEmblemTexture();
    bindLogoTexture();
    bindTitleTexture();
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_NORMALIZE);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
    glHint(GL_POINT_SMOOTH_HINT, GL_FASTEST);
    glHint(GL_LINE_SMOOTH_HINT, GL_FASTEST);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_FASTEST);
    glHint(GL_FOG_HINT, GL_FASTEST);
    if (!showState.fault.failed) warmUpTimeline();
    return !showState.fault.failed;
}

void printShowFault() {
    FILE* stream = showState.fault.toStdout ? stdout : stderr;
    fputs(showState.fault.message.c_str(), stream);
    fflush(stream);
}

void drawFrame(float showTime) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    runTimeline(showTime);
}

void showReset() {
    showStateReset();
    proceduralTexturesReset();
    imageTexturesReset();
    loadModelsReset();
    showRunReset();
}

static void drawShownFrame() {
    drawFrame(showRun.clock.demoTime);
}

void onIdle() {
    endIfSignalled();
    leaveOutStoppedTime();
    if (coversScreen) followScreenSize(presenter.windowWidth, presenter.windowHeight);
    showRun.clock.demoTime = float(demoClock());
    glutPostRedisplay();
}

// The frame at the script's end is never drawn: the show ends there, as with ESC.
void onDisplay() {
    if (scriptOver(showRun.clock.demoTime)) endShow();
    presentFrame(drawShownFrame);
    if (showState.fault.failed) {
        printShowFault();
        exit(1);
    }
    presentShow();
    liveStatsFrameShown(showRun.clock.demoTime);
}

// The live program's frames set their own viewport from the size noted here
// (runtime/presentation); the stills and the capture draw with this one.
void onReshape(int width, int height) {
    presenter.windowWidth = width;
    presenter.windowHeight = height;
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
}

void onKeyboard(unsigned char key, int, int) {
    int k = tolower(key);
    if (k == 27) {
        showRun.leaving.endAsked = true;
        endShow();
    }
    if (k == '+') showRun.clock.skipCount += 1;
}

void fatalSoundError(const char* message, const std::string& advice) {
    printf("Error(%d): %s\n", audioErrorCode(), message);
    fflush(stdout);
    if (desktopAudio) {
        fprintf(stderr, "signalred: %s\n", advice.c_str());
        fflush(stderr);
    }
    audioFree();
    exit(1);
}

// Where a missing show file was looked for: "the working directory (DIR), A or B".
static std::string searchedPlaces() {
    char cwd[4096];
    std::string places = "the working directory";
    if (getcwd(cwd, sizeof cwd)) places += std::string(" (") + cwd + ")";
    std::vector<std::string> folders = showDataFallbackFolders();
    for (size_t i = 0; i < folders.size(); i++)
        places += (i + 1 == folders.size() ? " or " : ", ") + folders[i];
    return places;
}

// The audio library, its device and the soundtrack (before any window opens on the
// desktop, see desktopAudio); each of their failures ends the program with its message.
// The music is loaded, not yet played.
static AudioHandle openSoundtrack() {
    if (!audioVersionOk()) {
        printf("bassv.8 not loaded\n");
        exit(1);
    }
    if (!audioInit(44100))
        fatalSoundError("can't initialize sound device",
                        std::string("the sound device could not be opened (") + audioErrorText() +
                            "); to watch without sound: SDL_AUDIODRIVER=dummy " + programName);
    // The working directory's soundtrack, else the installed one.
    const std::string path = showDataPath(musicFile);
    AudioHandle music = audioStreamCreateFile(path.c_str());
    if (music == 0) music = audioMusicLoad(path.c_str());
    if (music == 0) {
        struct stat entry;
        std::string reason = lstat(path.c_str(), &entry) != 0
                                 ? "no such file in " + searchedPlaces()
                                 : std::string(audioErrorText());
        fatalSoundError("can't play the file",
                        "cannot play the soundtrack " + path + ": " + reason);
    }
    return music;
}

// The X server went away (killed, the session ended): one line, status 1. May run in a
// signal handler: write and _exit only.
static void displayLost() {
    static const char message[] = "signalred: lost the connection to the X server\n";
    ssize_t written = write(STDERR_FILENO, message, sizeof message - 1);
    (void)written;
    _exit(1);
}

// GLUT's fatal errors. A server that went away under GLUT's set-up (between its
// connection and the window's context) gets the one line of a lost display; otherwise
// GLUT's own message, as GLUT prints it, and status 1.
static void onGlutError(const char* format, va_list args) {
    if (displayServerGone()) displayLost();
    fprintf(stderr, "freeglut (%s): ", programName);
    vfprintf(stderr, format, args);
    fputc('\n', stderr);
    exit(1);
}

int demoMain(int argc, char** argv) {
    // First of all, so that a signal or the display's loss at any moment of the start-up
    // ends the program in its own way.
    installStopSignals();
    installContinueHandler();
    onDisplayLost(displayLost);
    if (argc > 0) programName = argv[0];
    glutInitErrorFunc(onGlutError);
    glutInit(&argc, argv);
    bool useGameMode = true;
    for (int i = 0; i < argc; i++) {
        if (strcmp(argv[i], "-window") == 0) useGameMode = false;
        if (strcmp(argv[i], "-native") == 0) presenter.native = true;
        if (strcmp(argv[i], "-calm") == 0) showState.calm = true;
    }
    AudioHandle music = desktopAudio ? openSoundtrack() : 0;
    endIfSignalled();
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_DEPTH);
    if (useGameMode)
        openFullScreen(windowTitle);
    else
        openWindow(windowTitle);
    setCurrentWindowClass(windowInstance, windowClass);
    endIfSignalled();
    liveStatsStart();
    // Closing the window from the desktop returns from the main loop to the fade below.
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);

    if (!setupDemo()) {
        printShowFault();
        exit(1);
    }
    endIfSignalled();

    glutIdleFunc(onIdle);
    glutKeyboardFunc(onKeyboard);
    glutReshapeFunc(onReshape);
    glutDisplayFunc(onDisplay);

    if (!desktopAudio) music = openSoundtrack();
    audioStart();
    audioPlay(music);
    demoClock();
    audioSetVolume(99);
    glutSetCursor(GLUT_CURSOR_NONE);
    glutMainLoop();

    // The window was closed from the desktop.
    showRun.leaving.endAsked = true;
    if (showRun.leaving.endingHook) showRun.leaving.endingHook(0);

    for (int volume = 100; volume >= 0; volume -= 5) {
        audioSetVolume(volume);
        sleepMilliseconds(1);
    }
    audioFree();
    return 0;
}
