// SPDX-License-Identifier: MIT
// The installed data folder is found from the running program's own path
// (/proc/self/exe), so an installed tree may be moved as a whole.
#include "platform/datafiles.h"

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

// From the folder of the installed program to its data folder, set by the build
// (for example "../share/signalred").
#ifndef SIGNALRED_DATA_FROM_PROGRAM
#define SIGNALRED_DATA_FROM_PROGRAM "../share/signalred"
#endif

static bool entryExists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// The folder of the running program, without a trailing slash; empty when unknown.
static std::string programFolder() {
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return "";
    std::string program(path, size_t(length));
    size_t slash = program.rfind('/');
    return slash == std::string::npos ? "" : program.substr(0, slash);
}

// The folders searched after the working directory, in order.
static std::string fallbackFolder(int which) {
    std::string folder = programFolder();
    if (folder.empty()) return "";
    return which == 0 ? folder : folder + "/" + SIGNALRED_DATA_FROM_PROGRAM;
}

std::string showDataPath(const char* name) {
    if (entryExists(name)) return name;
    for (int which = 0; which < 2; which++) {
        std::string folder = fallbackFolder(which);
        if (!folder.empty() && entryExists(folder + "/" + name)) return folder + "/" + name;
    }
    return name;
}

std::string showDataFolder(const char* probe) {
    if (entryExists(probe)) return ".";
    for (int which = 0; which < 2; which++) {
        std::string folder = fallbackFolder(which);
        if (!folder.empty() && entryExists(folder + "/" + probe)) return folder;
    }
    return ".";
}

std::vector<std::string> showDataFallbackFolders() {
    std::vector<std::string> folders;
    for (int which = 0; which < 2; which++) {
        std::string folder = fallbackFolder(which);
        if (!folder.empty()) folders.push_back(folder);
    }
    return folders;
}
