// SPDX-License-Identifier: MIT
// Opening the files that stand beside the show (models, soundtrack): only a regular file
// is opened, and opening never blocks, so a FIFO, device or directory is named, not read.
#pragma once
#include <cstdint>

// What became of an attempt to open an input file.
enum InputFileStatus {
    inputFileOpen,       // fd is a regular file open for reading
    inputFileMissing,    // no such file (also a dangling symbolic link)
    inputFileNotRegular, // a directory, FIFO, device or socket
    inputFileUnreadable, // it exists but cannot be opened; error holds errno
};

struct InputFile {
    InputFileStatus status;
    int fd;       // -1 unless status is inputFileOpen
    int error;    // errno of the failing call for inputFileUnreadable, else 0
    int64_t size; // bytes, when open
};

// Opens `path` read-only. The kind of file is checked by name before opening and again
// on the open descriptor, and the open itself does not wait for a FIFO's writer; the
// descriptor is left in blocking mode and closed on exec. The caller closes fd.
InputFile openInputFile(const char* path);
