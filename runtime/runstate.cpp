// SPDX-License-Identifier: MIT
// The run's state in one instance. Every field has its starting value as its default
// member initializer, so the reset is one assignment.
#include "runtime/runstate.h"

ShowRun showRun;

void showRunReset() {
    showRun = ShowRun{};
}
