// SPDX-License-Identifier: MIT
// Output paths that never destroy what the user names: nothing but the capture's own
// temporary files and folders is ever removed.
#include "tools/capture/outputpath.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Every temporary file not yet renamed or removed, for removal at exit.
static const int maxTemps = 8;
static std::string pendingTemps[maxTemps];

static void removePendingTemps() {
    for (std::string& temp : pendingTemps) {
        if (!temp.empty()) unlink(temp.c_str());
        temp.clear();
    }
}

static void trackTemp(const std::string& temp, bool pending) {
    static bool registered = false;
    if (!registered) registered = atexit(removePendingTemps) == 0;
    for (std::string& slot : pendingTemps) {
        if (pending && slot.empty()) {
            slot = temp;
            return;
        }
        if (!pending && slot == temp) slot.clear();
    }
}

static std::string absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return path;
    return std::string(cwd) + "/" + path;
}

static std::string folderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The descriptor that `path` names when it is an entry of this process's /proc/PID/fd
// (reached as /dev/stdout, /dev/fd/N or /proc/self/fd/N); -1 otherwise.
static int openDescriptor(const std::string& path) {
    char real[PATH_MAX];
    std::string folder = folderOf(path);
    if (!realpath(folder.c_str(), real)) return -1;
    char own[64];
    snprintf(own, sizeof own, "/proc/%d/fd", int(getpid()));
    if (strcmp(real, own) != 0) return -1;
    std::string name = path.substr(path.find_last_of('/') + 1);
    if (name.empty() || name.size() > 6 ||
        name.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return atoi(name.c_str());
}

// Follows symlinks from `path` to the first name that is not one (it may not exist),
// or to an open descriptor (*descriptor set), whose link is never followed.
static bool followLinks(std::string path, std::string* result, int* descriptor, std::string* why) {
    for (int hops = 0; hops < 40; hops++) {
        *descriptor = openDescriptor(path);
        if (*descriptor >= 0) {
            *result = path;
            return true;
        }
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *result = path;
            return true;
        }
        char target[PATH_MAX];
        ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
        if (n < 0) break;
        target[n] = 0;
        path = target[0] == '/' ? std::string(target) : folderOf(path) + "/" + target;
    }
    *why = "too many symbolic links";
    return false;
}

// The resolved folder that holds `path`, which must exist and be a folder.
static bool realFolder(const std::string& path, std::string* folder, std::string* why) {
    std::string parent = folderOf(path);
    char real[PATH_MAX];
    struct stat st;
    if (!realpath(parent.c_str(), real) || stat(real, &st) != 0 || !S_ISDIR(st.st_mode)) {
        *why = "no folder " + parent;
        return false;
    }
    *folder = real;
    return true;
}

static bool makeTemp(OutputTarget* target, mode_t mode, std::string* why) {
    size_t slash = target->path.find_last_of('/');
    std::string name = target->path.substr(slash + 1);
    std::string pattern = target->path.substr(0, slash + 1) + "." + name + ".partial-XXXXXX";
    int fd = mkstemp(&pattern[0]);
    if (fd < 0) {
        *why = std::string("cannot write in ") + folderOf(target->path) + ": " + strerror(errno);
        return false;
    }
    fchmod(fd, mode);
    close(fd);
    target->temp = pattern;
    trackTemp(pattern, true);
    return true;
}

static bool prepareFolder(const std::string& path, bool exists, OutputTarget* target,
                          std::string* why) {
    target->place = placeFolder;
    target->path = path;
    if (!exists) {
        if (mkdir(path.c_str(), 0777) != 0) {
            *why = std::string("cannot make the folder: ") + strerror(errno);
            return false;
        }
        target->madeFolder = true;
    }
    std::string probe = path + "/.signalred-capture-XXXXXX";
    int fd = mkstemp(&probe[0]);
    if (fd < 0) {
        *why = std::string("cannot write in the folder: ") + strerror(errno);
        outputAbandon(target);
        return false;
    }
    close(fd);
    unlink(probe.c_str());
    return true;
}

bool outputPrepare(const std::string& named, bool folder, OutputTarget* target, std::string* why) {
    *target = OutputTarget();
    const std::string given = named == "-" ? "/dev/stdout" : named;
    if (named == "-" && folder) {
        *why = "frames are files in a folder, not a stream";
        return false;
    }
    if (given.empty()) {
        *why = "empty path";
        return false;
    }
    std::string path;
    int descriptor = -1;
    if (!followLinks(absolute(given), &path, &descriptor, why)) return false;
    if (descriptor >= 0) {
        struct stat st;
        int mode = fcntl(descriptor, F_GETFL);
        if (folder || descriptor == 0 || mode < 0 || (mode & O_ACCMODE) == O_RDONLY ||
            fstat(descriptor, &st) != 0 || S_ISDIR(st.st_mode)) {
            *why = "not an open descriptor for writing";
            return false;
        }
        target->place = placeDevice;
        target->path = given;
        target->descriptor = descriptor;
        return true;
    }
    std::string parent;
    if (!realFolder(path, &parent, why)) return false;
    path = parent + (parent == "/" ? "" : "/") + path.substr(path.find_last_of('/') + 1);

    struct stat st;
    bool exists = stat(path.c_str(), &st) == 0;
    if (folder) {
        if (exists && !S_ISDIR(st.st_mode)) {
            *why = "not a folder";
            return false;
        }
        return prepareFolder(path, exists, target, why);
    }
    target->path = path;
    if (exists && S_ISCHR(st.st_mode)) {
        target->place = placeDevice;
        int fd = open(path.c_str(), O_WRONLY | O_NOCTTY);
        if (fd < 0) {
            *why = std::string("cannot open the device: ") + strerror(errno);
            return false;
        }
        close(fd);
        return true;
    }
    if (exists && S_ISDIR(st.st_mode)) {
        *why = "a folder, not a file";
        return false;
    }
    if (exists && !S_ISREG(st.st_mode)) {
        *why = "neither a regular file nor a character device";
        return false;
    }
    if (exists && access(path.c_str(), W_OK) != 0) {
        *why = strerror(errno);
        return false;
    }
    target->place = placeFile;
    mode_t mode = exists ? st.st_mode & 07777 : 0;
    if (!exists) {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    return makeTemp(target, mode, why);
}

bool outputCommit(OutputTarget* target) {
    if (target->place != placeFile || target->temp.empty()) return true;
    bool renamed = rename(target->temp.c_str(), target->path.c_str()) == 0;
    if (!renamed) unlink(target->temp.c_str());
    trackTemp(target->temp, false);
    target->temp.clear();
    return renamed;
}

void outputAbandon(OutputTarget* target) {
    if (!target->temp.empty()) {
        unlink(target->temp.c_str());
        trackTemp(target->temp, false);
        target->temp.clear();
    }
    if (target->madeFolder) {
        rmdir(target->path.c_str()); // only when still empty
        target->madeFolder = false;
    }
}

bool outputIsFile(const OutputTarget& target, const std::string& path) {
    struct stat input, output;
    if (stat(path.c_str(), &input) != 0) return false;
    bool known = target.descriptor >= 0 ? fstat(target.descriptor, &output) == 0
                                        : stat(target.path.c_str(), &output) == 0;
    return known && input.st_dev == output.st_dev && input.st_ino == output.st_ino;
}

bool outputScratch(const OutputTarget& target, const std::string& suffix, std::string* path,
                   std::string* why) {
    std::string pattern;
    if (target.place == placeFile) {
        size_t slash = target.path.find_last_of('/');
        pattern = target.path.substr(0, slash + 1) + "." + target.path.substr(slash + 1) + "." +
                  suffix + "-XXXXXX";
    } else {
        const char* tmp = getenv("TMPDIR");
        pattern =
            std::string(tmp && *tmp ? tmp : "/tmp") + "/signalred-capture-" + suffix + "-XXXXXX";
    }
    int fd = mkstemp(&pattern[0]);
    if (fd < 0) {
        *why = "cannot make a scratch file " + pattern + ": " + strerror(errno);
        return false;
    }
    close(fd);
    trackTemp(pattern, true);
    *path = pattern;
    return true;
}

void outputScratchRemove(const std::string& path) {
    unlink(path.c_str());
    trackTemp(path, false);
}
