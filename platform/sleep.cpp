// SPDX-License-Identifier: MIT
// The millisecond sleep over nanosleep, resumed after a signal interrupts it.
// Only the shutdown fade uses it; the running show never sleeps.
#include "platform/sleep.h"

#include <cerrno>
#include <time.h>

void sleepMilliseconds(int milliseconds) {
    if (milliseconds <= 0) return;
    timespec wanted = {milliseconds / 1000, long(milliseconds % 1000) * 1000000L};
    timespec left;
    while (nanosleep(&wanted, &left) != 0 && errno == EINTR)
        wanted = left;
}
