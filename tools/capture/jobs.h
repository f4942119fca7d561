// SPDX-License-Identifier: MIT
// Parts of a capture run as processes of their own, all at once, on this machine.
#pragma once
#include <csignal>
#include <string>
#include <vector>

// Starts this program once for each argument list (argv[0] left out), all at once, each
// with its standard error in the matching file of `logs`, and waits for them all. While
// they run, a non-zero *stop is passed on to every one still running as that signal.
// True when every one ended with status 0; otherwise false with the first failure's last
// message line in `why`.
bool runProcesses(const std::vector<std::vector<std::string>>& arguments,
                  const std::vector<std::string>& logs, volatile sig_atomic_t* stop,
                  std::string* why);
