// SPDX-License-Identifier: MIT
// Where the capture writes: paths resolved through symlinks, character devices written
// in place, regular files built in a temporary file beside the target and renamed in.
#pragma once
#include <string>

enum OutputPlace {
    placeFile,   // a regular file, new or replaced: written to `temp`, renamed to `path`
    placeDevice, // a character device (/dev/null, a terminal), or a descriptor this
                 // process was given (/dev/stdout, /dev/fd/N): written in place
    placeFolder, // a folder of numbered frames, existing or made by the capture
};

struct OutputTarget {
    OutputPlace place = placeFile;
    std::string path;        // absolute, every symlink followed
    int descriptor = -1;     // placeDevice: the inherited descriptor to write, or -1
    std::string temp;        // placeFile: the temporary file, created by outputPrepare
    bool madeFolder = false; // placeFolder: the capture created the folder
};

// "-" names standard output. Resolves `given` (relative to the working folder) for a file, or for a
// folder when `folder` is set, and prepares it: a regular file or a new name in a writable folder
// gets its temporary file created now (mode as the file it replaces, or 0666 less the
// umask); a character device is opened once for writing; a name of an open descriptor
// of this process (/dev/stdout, /proc/self/fd/N) is that descriptor, whatever it holds,
// written where it stands and never reopened or replaced; a folder is made when new and
// tried with a file of its own. Anything else (a FIFO, a socket, a block device, a
// folder where a file is wanted or the reverse, a missing or unwritable folder, a file
// this user may not write) is refused: false with the reason in `why`, and nothing on disk is
// changed.
bool outputPrepare(const std::string& given, bool folder, OutputTarget* target, std::string* why);
// Moves a finished file into place; false (the temporary file removed) when renaming
// fails. Devices and folders need nothing.
bool outputCommit(OutputTarget* target);
// True when the output is the file at `path` (same device and inode, through any link).
bool outputIsFile(const OutputTarget& target, const std::string& path);
// Makes an empty scratch file beside a file output (in TMPDIR for a device), removed at
// exit unless outputScratchRemove removed it first; false with the reason in `why`.
// Scratch and temporary names end in "-PID-XXXXXX" (the owner's process id), so that
// a run killed before it could remove them is recognised by outputSweep.
bool outputScratch(const OutputTarget& target, const std::string& suffix, std::string* path,
                   std::string* why);
void outputScratchRemove(const std::string& path);
// Removes what captures of the same output left behind when killed: the temporary and
// scratch files beside a file output (and those of the parts of its --jobs), and the
// capture's scratch files in TMPDIR, each only when its owner process is gone.
void outputSweep(const OutputTarget& target);
// Removes what outputPrepare made and nothing else: the temporary file, or a folder it
// created while it is still empty.
void outputAbandon(OutputTarget* target);
