// SPDX-License-Identifier: MIT
// The millisecond sleep of the shutdown fade.
// Sleeps at least the given number of milliseconds (0 or less returns at once).
#pragma once

void sleepMilliseconds(int milliseconds);
