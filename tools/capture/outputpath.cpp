// SPDX-License-Identifier: MIT
// Output paths that never destroy what the user names: nothing but the capture's own
// temporary files and folders is ever removed.
#include "tools/capture/outputpath.h"

#include <cerrno>
#include <csignal>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Every temporary file not yet renamed or removed, for removal at exit (never destroyed,
// so the exit handler finds it whole).
static std::vector<std::string>& pendingTemps() {
    // The vector is made on first use and its pointer is never freed, so no static destructor can
    // run before the handler registered in trackTemp, however the two are ordered at exit.
    static std::vector<std::string>* pending = new std::vector<std::string>;
    return *pending;
}

// Runs at a normal exit (exit or a return from main), not on _exit or death by a signal. Each
// unlink's failure is ignored, and the list is cleared so a second call does nothing.
static void removePendingTemps() {
    for (std::string& temp : pendingTemps())
        unlink(temp.c_str());
    pendingTemps().clear();
}

// The exit handler is registered by the first call; if atexit fails, `registered` stays false and
// the next call tries again. A name added twice is pushed twice, and removing it erases every
// copy.
static void trackTemp(const std::string& temp, bool pending) {
    static bool registered = false;
    if (!registered) registered = atexit(removePendingTemps) == 0;
    std::vector<std::string>& temps = pendingTemps();
    if (pending)
        temps.push_back(temp);
    else
        temps.erase(std::remove(temps.begin(), temps.end(), temp), temps.end());
}

// The tail of every temporary or scratch name: its owner's process id and mkstemp's six
// characters.
static std::string ownerStamp() {
    // With process 4321 this gives "-4321-XXXXXX"; mkstemp replaces the six X's, and scratchOwner
    // later reads 4321 back so a sweep can tell whether the owner still runs.
    return "-" + std::to_string(int(getpid())) + "-XXXXXX";
}

// A relative path is joined to the working folder; when getcwd fails, it is returned as it was.
static std::string absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return path;
    return std::string(cwd) + "/" + path;
}

// "/a/b" gives "/a", and "/a" gives "/" because the slash is at 0.
static std::string folderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The descriptor that `path` names when it is an entry of this process's /proc/PID/fd
// (reached as /dev/stdout, /dev/fd/N or /proc/self/fd/N); -1 otherwise.
static int openDescriptor(const std::string& path) {
    // /dev/stdout is a link to /proc/self/fd/1, so it matches on followLinks's second hop, when
    // realpath of /proc/self/fd gives /proc/PID/fd. A name of at most six digits keeps atoi from
    // overflowing.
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
    // The descriptor test comes before lstat because a /proc/PID/fd entry is itself a symlink (to
    // a pipe, say), and following it would lose the descriptor.
    for (int hops = 0; hops < 40; hops++) {
        *descriptor = openDescriptor(path);
        if (*descriptor >= 0) {
            *result = path;
            return true;
        }
        struct stat st;
        // A name that does not exist ends the walk, so a new file can be made there.
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *result = path;
            return true;
        }
        char target[PATH_MAX];
        ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
        if (n < 0) break;
        target[n] = 0;
        // A relative target is read from the folder of the link that holds it.
        path = target[0] == '/' ? std::string(target) : folderOf(path) + "/" + target;
    }
    *why = "too many symbolic links";
    return false;
}

// The resolved folder that holds `path`, which must exist and be a folder.
static bool realFolder(const std::string& path, std::string* folder, std::string* why) {
    // The last name is already not a link, so resolving only its folder gives the canonical path.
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

// For "/out/show.mp4" the temp is "/out/.show.mp4.partial-4321-XXXXXX": hidden, and in the same
// folder, so outputCommit's rename replaces the target in one step. fchmod gives it the mode the
// finished file should have, since mkstemp makes it 0600.
static bool makeTemp(OutputTarget* target, mode_t mode, std::string* why) {
    size_t slash = target->path.find_last_of('/');
    std::string name = target->path.substr(slash + 1);
    std::string pattern =
        target->path.substr(0, slash + 1) + "." + name + ".partial" + ownerStamp();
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

// A missing folder is made and marked, so outputAbandon removes only a folder made here. The probe
// shows the folder is writable before any frame is rendered.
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

// Nothing the user names is opened for writing except a character device, and that only as a test.
// An existing regular file is never truncated; it is replaced by renaming the temp in
// outputCommit.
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
        // Standard input, read-only descriptors and folders are refused, and a frames folder
        // cannot be a descriptor.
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
    // The path is rebuilt from the resolved folder and the last name; the test for "/" avoids a
    // "//".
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
    // O_NOCTTY keeps a terminal from becoming the controlling one; the descriptor is closed at
    // once, so this only shows the device opens for writing.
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
    // An unwritable file is refused even though its folder would take the temp, because the rename
    // would replace it.
    if (exists && access(path.c_str(), W_OK) != 0) {
        *why = strerror(errno);
        return false;
    }
    target->place = placeFile;
    // An existing file keeps its permission bits (07777). For a new one the umask is read by
    // setting and restoring it: umask 022 gives 0644.
    mode_t mode = exists ? st.st_mode & 07777 : 0;
    if (!exists) {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    return makeTemp(target, mode, why);
}

// Folders and devices have nothing to commit and give true. A failed rename removes the temp, so
// nothing is left behind either way.
bool outputCommit(OutputTarget* target) {
    if (target->place != placeFile || target->temp.empty()) return true;
    bool renamed = rename(target->temp.c_str(), target->path.c_str()) == 0;
    if (!renamed) unlink(target->temp.c_str());
    trackTemp(target->temp, false);
    target->temp.clear();
    return renamed;
}

// The fields are cleared, so a second call does nothing.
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

// Device and inode are compared, so the same file under another name or link is recognised. A file
// output whose final path does not exist yet gives false.
bool outputIsFile(const OutputTarget& target, const std::string& path) {
    struct stat input, output;
    if (stat(path.c_str(), &input) != 0) return false;
    bool known = target.descriptor >= 0 ? fstat(target.descriptor, &output) == 0
                                        : stat(target.path.c_str(), &output) == 0;
    return known && input.st_dev == output.st_dev && input.st_ino == output.st_ino;
}

// An unset or empty TMPDIR means /tmp.
static std::string scratchFolder() {
    const char* tmp = getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

// The process that made the scratch or temporary file `name`: the number of its last
// "-PID-XXXXXX" (followed by the end or a dot); 0 when it has none.
static long scratchOwner(const std::string& name) {
    long owner = 0;
    for (size_t at = name.find('-'); at != std::string::npos; at = name.find('-', at + 1)) {
        size_t digits = name.find_first_not_of("0123456789", at + 1);
        if (digits == std::string::npos || digits == at + 1 || digits - at > 11 ||
            name[digits] != '-' || digits + 7 > name.size())
            continue;
        bool stamp = true;
        for (size_t i = digits + 1; i < digits + 7; i++)
            stamp = stamp && isalnum((unsigned char)name[i]);
        if (stamp && (digits + 7 == name.size() || name[digits + 7] == '.'))
            owner = atol(name.substr(at + 1, digits - at - 1).c_str());
    }
    return owner;
}

// Only ESRCH counts as gone; a process of another user (EPERM) counts as alive, and owner 0 never
// counts as gone, so files without a stamp are kept.
static bool processGone(long pid) {
    return pid > 0 && kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// Removes the regular files in `folder` whose names start with `prefix` followed by one of
// the capture's scratch kinds, or with *partFiles, and whose owner process is gone.
static void sweepFolder(const std::string& folder, const std::string& prefix,
                        const std::string* partFiles) {
    // lstat and S_ISREG keep links, folders and other kinds from ever being removed.
    static const char* const kinds[] = {"partial-", "video-", "list-", "mp4-", "log-", "part-"};
    DIR* entries = opendir(folder.c_str());
    if (!entries) return;
    while (dirent* entry = readdir(entries)) {
        const std::string name = entry->d_name;
        bool ours = partFiles && name.compare(0, partFiles->size(), *partFiles) == 0;
        for (const char* kind : kinds)
            ours = ours || name.compare(0, prefix.size() + strlen(kind), prefix + kind) == 0;
        struct stat st;
        const std::string path = folder + "/" + name;
        if (ours && processGone(scratchOwner(name)) && lstat(path.c_str(), &st) == 0 &&
            S_ISREG(st.st_mode))
            unlink(path.c_str());
    }
    closedir(entries);
}

// Files of captures still running survive because their owners are alive; the folder of TMPDIR is
// swept for every kind of output.
void outputSweep(const OutputTarget& target) {
    if (target.place == placeFile) {
        const size_t slash = target.path.find_last_of('/');
        const std::string name = target.path.substr(slash + 1);
        // The capture's own (".NAME.KIND-PID-XXXXXX") and those of the parts it started,
        // named after their part file ("..NAME.part-PID-XXXXXX.mp4.KIND-PID-XXXXXX").
        const std::string partFiles = ".." + name + ".part-";
        sweepFolder(folderOf(target.path), "." + name + ".", &partFiles);
    }
    sweepFolder(scratchFolder(), "signalred-capture-", nullptr);
}

// For a file output the scratch file sits beside it, for instance
// "/out/.show.mp4.video-4321-XXXXXX" with suffix "video"; other outputs use TMPDIR. It is tracked,
// so an exit removes it.
bool outputScratch(const OutputTarget& target, const std::string& suffix, std::string* path,
                   std::string* why) {
    std::string pattern;
    if (target.place == placeFile) {
        size_t slash = target.path.find_last_of('/');
        pattern = target.path.substr(0, slash + 1) + "." + target.path.substr(slash + 1) + "." +
                  suffix + ownerStamp();
    } else {
        pattern = scratchFolder() + "/signalred-capture-" + suffix + ownerStamp();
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

// A failed unlink is ignored; the name is untracked either way.
void outputScratchRemove(const std::string& path) {
    unlink(path.c_str());
    trackTemp(path, false);
}
