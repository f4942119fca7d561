// SPDX-License-Identifier: MIT
// Entry point of the signalred program; the show itself lives in the library.
// Usage: signalred [-window] [-native] | --help | --version
#include "core/about.h"
#include "runtime/demo.h"

#include <cstdio>

static const char* const usage =
    "usage: signalred [-window] [-native]\n"
    "       signalred --help | --version\n"
    "Plays Signal Red, a real-time 3D show with its soundtrack, for about three minutes;\n"
    "then it ends by itself.\n"
    "Options (anywhere on the command line, spelled exactly; others are ignored):\n"
    "  -window    in a 640 x 480 window (default: full screen, the 640 x 480 picture\n"
    "             scaled into the largest centred 4:3 box)\n"
    "  -native    full screen drawn at the screen's resolution in the same 4:3 box\n"
    "             (sharp on a GPU, slow on a software renderer)\n"
    "  --help     this text; --version: the version. Neither opens a window.\n"
    "Keys:\n"
    "  ESC        end the show\n"
    "  +          the pictures jump about 5.2 s ahead while the music plays on\n"
    "Files: the models t80.3ds, box2.3ds, p08luger.3ds and mini_me4.3ds and the\n"
    "soundtrack tembrix2.mp3, each from the working directory when it is there, else\n"
    "from the program's folder, else from the installed PREFIX/share/signalred.\n"
    "Environment: SIGNALRED_STATS=1 prints frame statistics on standard error at exit.\n"
    "Exit status: 0 the show ended (at its end, ESC, the window closed); 1 a file could\n"
    "not be read or the sound could not start (a message says which); 129, 130, 143\n"
    "ended by SIGHUP, SIGINT (Ctrl-C), SIGTERM.\n";

int main(int argc, char** argv) {
    if (InfoRequest info = infoRequested(argc, argv)) {
        fputs(infoText(info, "signalred", usage).c_str(), stdout);
        return 0;
    }
    return demoMain(argc, argv);
}
