// SPDX-License-Identifier: MIT
// Opens an input file only when it is a regular file: stat by name first (nothing
// else is opened, so no device sees an open), then a non-blocking open and fstat.
#include "platform/inputfile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static InputFile failed(InputFileStatus status, int error) {
    return InputFile{status, -1, error, 0};
}

// The status for a failed stat or open with `error`.
static InputFile failedWith(int error) {
    return error == ENOENT ? failed(inputFileMissing, 0) : failed(inputFileUnreadable, error);
}

InputFile openInputFile(const char* path) {
    struct stat info;
    if (stat(path, &info) != 0) return failedWith(errno);
    if (!S_ISREG(info.st_mode)) return failed(inputFileNotRegular, 0);
    // O_NONBLOCK: should the name have become a FIFO since the stat, open returns at once.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return failedWith(errno);
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        int error = errno;
        close(fd);
        return S_ISREG(info.st_mode) ? failed(inputFileUnreadable, error)
                                     : failed(inputFileNotRegular, 0);
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return InputFile{inputFileOpen, fd, 0, int64_t(info.st_size)};
}
