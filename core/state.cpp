// SPDX-License-Identifier: MIT
// The one instance of the show's low-level state and its reset.
// The drawing code reads per-frame values from FrameValues, not from here.
#include "core/state.h"

ShowState showState;

void showFail(bool toStdout, const std::string& message) {
    if (showState.fault.failed) return;
    showState.fault.failed = true;
    showState.fault.toStdout = toStdout;
    showState.fault.message = message;
}

void showNotice(const std::string& message) {
    showState.notices += message;
}

void showStateReset() {
    bool calm = showState.calm;
    showState = ShowState();
    showState.calm = calm;
}
