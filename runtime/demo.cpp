// SPDX-License-Identifier: MIT
// Start-up, callbacks and shutdown of the show. All loading and texture work is done
// before the music and the clock start, so a slow start never shifts the show.
#include "runtime/demo.h"

#include "core/options.h"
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

static const char* const musicFile = showSoundtrackFile;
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
    bindStartUpPictures();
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

void printShowNotices() {
    if (showState.notices.empty()) return;
    fputs(showState.notices.c_str(), stderr);
    fflush(stderr);
    showState.notices.clear();
}

void printShowFault() {
    printShowNotices();
    FILE* stream = showState.fault.toStdout ? stdout : stderr;
    fputs(showState.fault.message.c_str(), stream);
    fflush(stream);
}

namespace {

// A way the program ends with status 1: the lines it prints on each stream (the
// standard output's first), and whether the audio is released first.
struct ShowFailure {
    std::string toStdout;
    std::string toStderr;
    bool releasesAudio = false;
};

} // namespace

// The one place the program prints a failure and ends (but the loss of the display,
// which may come in a signal handler: displayLost).
[[noreturn]] static void endWithFailure(const ShowFailure& failure) {
    if (!failure.toStdout.empty()) {
        fputs(failure.toStdout.c_str(), stdout);
        fflush(stdout);
    }
    if (!failure.toStderr.empty()) {
        fputs(failure.toStderr.c_str(), stderr);
        fflush(stderr);
    }
    if (failure.releasesAudio) audioFree();
    exit(1);
}

// The run's failure (showState.fault), after its notices.
[[noreturn]] static void endWithShowFault() {
    printShowNotices();
    ShowFailure failure;
    (showState.fault.toStdout ? failure.toStdout : failure.toStderr) = showState.fault.message;
    endWithFailure(failure);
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
    if (showState.fault.failed) endWithShowFault();
    printShowNotices();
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

// A failure of the sound: "Error(code): message" on standard output (the line callers
// know), then on the desktop (see desktopAudio) "signalred: advice" on standard error
// (what failed and what to do); the audio is released.
static ShowFailure soundFailure(const char* message, const std::string& advice) {
    ShowFailure failure;
    failure.toStdout = "Error(" + std::to_string(audioErrorCode()) + "): " + message + "\n";
    if (desktopAudio) failure.toStderr = "signalred: " + advice + "\n";
    failure.releasesAudio = true;
    return failure;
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
// desktop, see desktopAudio), into `music`: loaded, not yet played. False with the
// failure, which ends the program with its message.
static bool openSoundtrack(AudioHandle* music, ShowFailure* failure) {
    if (!audioVersionOk()) {
        failure->toStdout = "bassv.8 not loaded\n";
        return false;
    }
    if (!audioInit(44100)) {
        *failure =
            soundFailure("can't initialize sound device",
                         std::string("the sound device could not be opened (") + audioErrorText() +
                             "); to watch without sound: SDL_AUDIODRIVER=dummy " + programName);
        return false;
    }
    // The working directory's soundtrack, else the installed one.
    const std::string path = showDataPath(musicFile);
    *music = audioStreamCreateFile(path.c_str());
    if (*music == 0) *music = audioMusicLoad(path.c_str());
    if (*music == 0) {
        struct stat entry;
        std::string reason = lstat(path.c_str(), &entry) != 0
                                 ? "no such file in " + searchedPlaces()
                                 : std::string(audioErrorText());
        *failure = soundFailure("can't play the file",
                                "cannot play the soundtrack " + path + ": " + reason);
        return false;
    }
    return true;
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
    char text[1024];
    vsnprintf(text, sizeof text, format, args);
    ShowFailure failure;
    failure.toStderr = std::string("freeglut (") + programName + "): " + text + "\n";
    endWithFailure(failure);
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
    const ShowFlags flags = readShowFlags(argc, argv);
    const bool useGameMode = !flags.window;
    if (flags.native) presenter.native = true;
    if (flags.calm) showState.calm = true;
    AudioHandle music = 0;
    ShowFailure failure;
    if (desktopAudio && !openSoundtrack(&music, &failure)) endWithFailure(failure);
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

    if (!setupDemo()) endWithShowFault();
    printShowNotices();
    endIfSignalled();

    glutIdleFunc(onIdle);
    glutKeyboardFunc(onKeyboard);
    glutReshapeFunc(onReshape);
    glutDisplayFunc(onDisplay);

    if (!desktopAudio && !openSoundtrack(&music, &failure)) endWithFailure(failure);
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
