// SPDX-License-Identifier: MIT
// The processes of --jobs: fork and exec of this very program, a poll for their ends, and
// signals passed on so that an interrupted capture stops every part.
#include "tools/capture/jobs.h"

#include "platform/readrest.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

// The last non-empty line of the file at `path`.
static std::string lastLineOf(const std::string& path) {
    std::string text;
    if (FILE* file = fopen(path.c_str(), "r")) {
        readRest(file, &text);
        fclose(file);
    }
    size_t end = text.find_last_not_of("\r\n ");
    if (end == std::string::npos) return "";
    size_t start = text.find_last_of("\r\n", end);
    start = start == std::string::npos ? 0 : start + 1;
    return text.substr(start, end + 1 - start);
}

bool runProcesses(const std::vector<std::vector<std::string>>& arguments,
                  const std::vector<std::string>& logs, volatile sig_atomic_t* stop,
                  std::string* why) {
    char self[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        *why = std::string("cannot find this program: ") + strerror(errno);
        return false;
    }
    self[length] = 0;
    std::vector<pid_t> pids;
    bool ok = true;
    for (size_t i = 0; i < arguments.size() && ok; i++) {
        pid_t pid = fork();
        if (pid < 0) {
            *why = std::string("cannot start a part: ") + strerror(errno);
            ok = false;
            break;
        }
        if (pid == 0) {
            int log = open(logs[i].c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (log >= 0) dup2(log, 2);
            std::vector<char*> argv = {self};
            for (const std::string& a : arguments[i])
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(self, argv.data());
            _exit(127);
        }
        pids.push_back(pid);
    }
    int passOn = ok ? 0 : SIGTERM; // a failed part makes the others of no use
    size_t left = pids.size();
    bool passedOn = false;
    while (left > 0) {
        if (*stop && !passOn) passOn = *stop;
        if (passOn && !passedOn) {
            for (pid_t pid : pids)
                if (pid > 0) kill(pid, passOn);
            passedOn = true;
        }
        int status = 0;
        pid_t ended = waitpid(-1, &status, WNOHANG);
        if (ended <= 0) {
            usleep(20000);
            continue;
        }
        for (size_t i = 0; i < pids.size(); i++) {
            if (pids[i] != ended) continue;
            pids[i] = -1;
            left--;
            if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0) && ok) {
                ok = false;
                *why = "part " + std::to_string(i + 1) + " of " + std::to_string(arguments.size()) +
                       " failed: " + lastLineOf(logs[i]);
                if (!passOn) passOn = SIGTERM;
            }
        }
    }
    return ok;
}
