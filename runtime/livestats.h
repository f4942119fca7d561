// SPDX-License-Identifier: MIT
// Frame statistics of the live program: with SIGNALRED_STATS=1 in the environment the
// time from swap to swap is tallied per stretch of the script and printed at exit.
#pragma once

// Reads SIGNALRED_STATS and, when it is "1", installs the report as the show's ending
// hook. Call once, after the display is open.
void liveStatsStart();
// True when the statistics are being gathered.
bool liveStatsEnabled();
// Notes a frame that showed demoTime `time`, right after its buffer swap.
void liveStatsFrameShown(float time);
