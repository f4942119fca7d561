// SPDX-License-Identifier: MIT
// Reading what is left of an open stream to its end: a file, a log after rewind, a pipe
// or a FIFO alike, in one call instead of a read loop at every caller.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

// Appends every byte from the current position of `file` to its end to `bytes`; waits
// for a pipe's or FIFO's writer to close it. False on a read error, with what came
// before the error appended; the stream is left open for the caller to close.
bool readRest(FILE* file, std::vector<unsigned char>* bytes);
bool readRest(FILE* file, std::string* text);
