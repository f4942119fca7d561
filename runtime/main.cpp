// Entry point of the signalred program; the show itself lives in the library.
// Usage: signalred [-window]
#include "runtime/demo.h"

int main(int argc, char** argv) {
    return demoMain(argc, argv);
}
