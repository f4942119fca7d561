// SPDX-License-Identifier: MIT
// Parts of a capture run as processes of their own on this machine: as many at once as
// its cores and free memory hold, the rest queued.
#pragma once
#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

// How many parts of a capture at width x height run at once on this machine: twice its
// online cores (a part leaves part of a core idle while it starts up and while ffmpeg
// waits), and no more than 80% of the memory available now (MemAvailable) holds at
// `partBytes` a part. At least 1. `why` tells what set the ceiling, for the user.
int jobsCeiling(int64_t partBytes, std::string* why);
// The memory of its own one part takes at its peak, as measured: the tool's process (GL
// context, textures, frame ring) and, when `encodes` (an MP4 or PNG frames), its ffmpeg.
int64_t partMemory(int width, int height, bool encodes);

// Runs this program once for each argument list (argv[0] left out), at most `atOnce` at a
// time in the order given, each with its standard error in the matching file of `logs`,
// and waits for them. Every part dies with this process, however it ends (the kernel's
// parent-death signal). While they run, a non-zero *stop is passed on to every one
// running as that signal and no more are started; so is SIGTERM after a part fails.
// True when every one ended with status 0; otherwise false with
// the first failure in `why`: "part K of N failed: " and its last message line, or
// "part K of N was killed by signal S (NAME)".
bool runProcesses(const std::vector<std::vector<std::string>>& arguments,
                  const std::vector<std::string>& logs, int atOnce, volatile sig_atomic_t* stop,
                  std::string* why);
