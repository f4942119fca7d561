// SPDX-License-Identifier: MIT
// Stopped and continued (Ctrl-Z and fg, SIGSTOP and SIGCONT): the music pauses with the
// process, so the show's clock must not count the time it was stopped.
#pragma once

// Installs the SIGCONT handler, which notes the moment the process runs again.
void installContinueHandler();
// Once a frame, before the clock is read: when the process was continued since the last
// frame, the clock resumes from the moment of the continue, so the stopped time is left
// out and the pictures stay with the music (at most the part of one frame before the
// stop is lost).
void leaveOutStoppedTime();
