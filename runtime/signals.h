// SPDX-License-Identifier: MIT
// Ending the show from outside: SIGINT, SIGTERM and SIGHUP are caught and noted, and
// the main loop ends the show at its next frame as the ESC key does.
#pragma once

// Installs the handlers for SIGINT, SIGTERM and SIGHUP and tells SDL not to install
// its own. Call before the audio starts. The handlers only note the signal.
void installStopSignals();
// The first stop signal caught since the handlers were installed; 0 when none.
int pendingStopSignal();
// The exit status for a show ended by signal `signal`: 128 + its number.
int stopSignalStatus(int signal);
