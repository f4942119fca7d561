// The audio layer with SDL's dummy driver: version rule, loading as a stream or a
// module, the error codes behind the program's messages.
#include "platform/audio.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

struct DummyAudio : ::testing::Test {
    std::string dir;
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        char pattern[] = "/tmp/signalred-audio-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        audioFree();
        std::string command = "rm -rf '" + dir + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }
};

TEST(AudioVersion, MajorAndMinorMustMatch) {
    EXPECT_TRUE(audioVersionCompatible(2, 6, 2, 6));
    EXPECT_FALSE(audioVersionCompatible(2, 6, 2, 8));
    EXPECT_FALSE(audioVersionCompatible(2, 6, 3, 6));
    EXPECT_TRUE(audioVersionOk());
}

TEST_F(DummyAudio, PlaysAnMp3AsAStream) {
    std::string file = dir + "/tone.mp3";
    std::string command = "ffmpeg -nostdin -loglevel error -f lavfi -i sine=duration=1 -ac 2 "
                          "-ar 44100 '" +
                          file + "'";
    ASSERT_EQ(system(command.c_str()), 0);
    ASSERT_TRUE(audioInit(44100));
    AudioHandle stream = audioStreamCreateFile(file.c_str());
    ASSERT_NE(stream, 0u);
    EXPECT_TRUE(audioStart());
    EXPECT_TRUE(audioPlay(stream));
    audioSetVolume(99);
    EXPECT_EQ(audioErrorCode(), int(audioOk));
}

TEST_F(DummyAudio, MissingAndForeignFilesGiveTheirCodes) {
    ASSERT_TRUE(audioInit(44100));
    std::string missing = dir + "/missing.mp3";
    EXPECT_EQ(audioStreamCreateFile(missing.c_str()), 0u);
    EXPECT_EQ(audioMusicLoad(missing.c_str()), 0u);
    EXPECT_EQ(audioErrorCode(), int(audioErrorFileOpen));

    std::string foreign = dir + "/foreign.mp3";
    FILE* f = fopen(foreign.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("this is not music at all, just a line of text\n", f);
    fclose(f);
    EXPECT_EQ(audioStreamCreateFile(foreign.c_str()), 0u);
    EXPECT_EQ(audioMusicLoad(foreign.c_str()), 0u);
    EXPECT_EQ(audioErrorCode(), int(audioErrorFormat));
}

TEST_F(DummyAudio, NoDriverFailsInitialisation) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_FALSE(audioInit(44100));
    EXPECT_EQ(audioErrorCode(), int(audioErrorDriver));
    EXPECT_EQ(audioStreamCreateFile("anything.mp3"), 0u);
    EXPECT_EQ(audioErrorCode(), int(audioErrorNotInit));
}

} // namespace
