// SPDX-License-Identifier: MIT
// Reads a stream to its end in blocks of 64 KiB; the two overloads share one loop over
// the container the caller keeps.
#include "platform/readrest.h"

template <typename Bytes> static bool readInto(FILE* file, Bytes* bytes) {
    char block[65536];
    size_t got;
    while ((got = fread(block, 1, sizeof block, file)) > 0)
        bytes->insert(bytes->end(), block, block + got);
    return !ferror(file);
}

bool readRest(FILE* file, std::vector<unsigned char>* bytes) {
    return readInto(file, bytes);
}

bool readRest(FILE* file, std::string* text) {
    return readInto(file, text);
}
