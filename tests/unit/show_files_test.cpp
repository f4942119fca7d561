// SPDX-License-Identifier: MIT
// The list of the show's files, assets/show-files.txt: it names every model and the
// soundtrack of assets/ and nothing else, and the program and the loader read those names.
#include "core/state.h"
#include "geometry/models.h"
#include "platform/datafiles.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string assets = SIGNALRED_SOURCE_DIR "/assets";

struct Listed {
    std::vector<std::string> models, soundtracks, others;
};

// The list's lines as ROLE FILE, comments skipped.
Listed readList() {
    Listed listed;
    std::ifstream in(assets + "/show-files.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string role, file;
        words >> role >> file;
        (role == "model"        ? listed.models
         : role == "soundtrack" ? listed.soundtracks
                                : listed.others)
            .push_back(file);
    }
    return listed;
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(ShowFiles, TheListNamesTheModelsAndTheSoundtrackOfTheAssetsFolder) {
    const Listed listed = readList();
    EXPECT_EQ(listed.models.size(), size_t(showModelCount));
    EXPECT_EQ(listed.soundtracks.size(), 1u);
    EXPECT_TRUE(listed.others.empty()) << listed.others.front();
    std::vector<std::string> named = listed.models;
    named.insert(named.end(), listed.soundtracks.begin(), listed.soundtracks.end());
    for (const std::string& file : named) {
        struct stat entry;
        ASSERT_EQ(lstat((assets + "/" + file).c_str(), &entry), 0) << file;
        EXPECT_TRUE(S_ISREG(entry.st_mode)) << file;
        EXPECT_GT(entry.st_size, 0) << file;
    }
    // Every model or sound file in assets/ is one the list names (the package takes the
    // list's files only).
    DIR* folder = opendir(assets.c_str());
    ASSERT_NE(folder, nullptr);
    while (dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        bool show = false;
        for (const char* kind : {".3ds", ".mp3", ".ogg", ".opus", ".flac", ".wav"})
            show = show || endsWith(name, kind);
        if (!show) continue;
        bool isNamed = false;
        for (const std::string& file : named)
            isNamed = isNamed || file == name;
        EXPECT_TRUE(isNamed) << name << " is in assets/ but not in show-files.txt";
    }
    closedir(folder);
}

TEST(ShowFiles, TheProgramHasTheListedNamesInTheirOrder) {
    const Listed listed = readList();
    ASSERT_EQ(listed.models.size(), size_t(showModelCount));
    for (int i = 0; i < showModelCount; i++)
        EXPECT_EQ(showModelFiles[i], listed.models[size_t(i)]) << i;
    ASSERT_EQ(listed.soundtracks.size(), 1u);
    EXPECT_EQ(showSoundtrackFile, listed.soundtracks[0]);
}

// The loader opens the listed files: from a folder of the assets' files that lacks one, it
// names that one as missing; with all of them it loads.
TEST(ShowFiles, TheLoaderReadsEachListedModel) {
    const Listed listed = readList();
    char pattern[] = "/tmp/show-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    for (const std::string& file : listed.models)
        ASSERT_EQ(symlink((assets + "/" + file).c_str(), (folder + "/" + file).c_str()), 0);
    for (const std::string& lacking : listed.models) {
        ASSERT_EQ(rename((folder + "/" + lacking).c_str(), (folder + "/aside").c_str()), 0);
        showStateReset();
        loadModelsReset();
        const ModelsLoad load = loadModels(folder);
        EXPECT_EQ(load.verdict, modelsMissing) << lacking;
        EXPECT_EQ(load.message, "file not found: " + lacking + "\n");
        ASSERT_EQ(rename((folder + "/aside").c_str(), (folder + "/" + lacking).c_str()), 0);
    }
    showStateReset();
    loadModelsReset();
    EXPECT_EQ(loadModels(folder).verdict, modelsLoaded);
    loadModelsReset();
    showStateReset();
    for (const std::string& file : listed.models)
        unlink((folder + "/" + file).c_str());
    rmdir(folder.c_str());
}

} // namespace
