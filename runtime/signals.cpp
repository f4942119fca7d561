// SPDX-License-Identifier: MIT
// Stop signals: an async-signal-safe handler that stores the signal's number, read
// once a frame from the idle callback.
#include "runtime/signals.h"

#include <csignal>
#include <cstdlib>
#include <initializer_list>

static volatile sig_atomic_t caughtSignal = 0;

static void noteSignal(int signal) {
    if (caughtSignal == 0) caughtSignal = signal;
}

void installStopSignals() {
    // SDL reads its hints from the environment too; with this it leaves SIGINT and
    // SIGTERM alone (it would also skip them when a handler is already installed).
    setenv("SDL_NO_SIGNAL_HANDLERS", "1", 1);
    struct sigaction action = {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

int pendingStopSignal() {
    return caughtSignal;
}

int stopSignalStatus(int signal) {
    return 128 + signal;
}
