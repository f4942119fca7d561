// SPDX-License-Identifier: MIT
// Where the show's files (the four models and the soundtrack) are read from: the working
// directory first, as always, then the folder the program stands in, then the installed
// data folder (PREFIX/share/signalred for a program in PREFIX/bin).
#pragma once
#include <string>
#include <vector>

// The show's files by name, as assets/show-files.txt lists them (the build generates their
// definitions from it): the four models in the loader's order (t80, box, luger, mini_me)
// and the soundtrack. A list of another number of models does not compile.
constexpr int showModelCount = 4;
extern const char* const showModelFiles[showModelCount];
extern const char* const showSoundtrackFile;

// The path to open for the show's file `name` (a bare file name): `name` itself when an
// entry of that name (of any kind, a dangling symbolic link too) is in the working
// directory; else the copy beside the program, else the installed copy, when one
// exists; else `name`, so that what is missing is named as it always was.
std::string showDataPath(const char* name);

// The folder holding the show's files for a tool that reads them all from one place:
// "." when the working directory holds `probe`, else the program's own folder or the
// installed data folder when that one does; else ".".
std::string showDataFolder(const char* probe);

// The folders searched after the working directory, in order (the program's own folder,
// then the installed data folder); empty when the program's path is unknown.
std::vector<std::string> showDataFallbackFolders();
