// SPDX-License-Identifier: MIT
// The handler stores the counter reading of the continue (an atomic, lock-free on the
// desktop's processors, so safe in a handler); the main loop moves the clock's last reading to it.
#include "runtime/resume.h"

#include "platform/counter.h"
#include "runtime/runstate.h"

#include <atomic>
#include <csignal>

static std::atomic<int64_t> continuedAt{0};
static_assert(std::atomic<int64_t>::is_always_lock_free,
              "a handler may only use lock-free atomics");

static void noteContinue(int) {
    continuedAt.store(performanceCounter());
}

void installContinueHandler() {
    struct sigaction action = {};
    action.sa_handler = noteContinue;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGCONT, &action, nullptr);
}

void leaveOutStoppedTime() {
    int64_t at = continuedAt.exchange(0);
    // Before the clock's first reading there is nothing to leave out.
    DemoClock& clock = showRun.clock;
    if (at != 0 && clock.lastCounter != 0 && at > clock.currentCounter) clock.currentCounter = at;
}
