// SPDX-License-Identifier: MIT
// Stop signals caught in the process: noted, not acted on, and SDL told to keep out.
#include "runtime/signals.h"

#include <gtest/gtest.h>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

// The body runs in a child of its own: a noted signal stays for the life of the process,
// and any later start-up of the show in it would end there with the signal's status.
void handlerNotesTheFirstSignal() {
    struct sigaction saved[3];
    const int signals[3] = {SIGINT, SIGTERM, SIGHUP};
    for (int i = 0; i < 3; i++)
        sigaction(signals[i], nullptr, &saved[i]);
    installStopSignals();
    const char* hint = getenv("SDL_NO_SIGNAL_HANDLERS");
    ASSERT_NE(hint, nullptr);
    EXPECT_STREQ(hint, "1");
    EXPECT_EQ(pendingStopSignal(), 0);
    // The process survives every one of them; the first is the one kept.
    raise(SIGTERM);
    raise(SIGHUP);
    raise(SIGINT);
    EXPECT_EQ(pendingStopSignal(), SIGTERM);
    EXPECT_EQ(stopSignalStatus(SIGINT), 130);
    EXPECT_EQ(stopSignalStatus(SIGTERM), 143);
    EXPECT_EQ(stopSignalStatus(SIGHUP), 129);
    for (int i = 0; i < 3; i++)
        sigaction(signals[i], &saved[i], nullptr);
    unsetenv("SDL_NO_SIGNAL_HANDLERS");
}

TEST(StopSignals, HandlerNotesTheFirstSignalAndSdlIsToldToKeepOut) {
    EXPECT_EXIT(
        {
            handlerNotesTheFirstSignal();
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(pendingStopSignal(), 0) << "the signals were raised in this process";
}

} // namespace
