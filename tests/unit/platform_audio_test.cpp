// SPDX-License-Identifier: MIT
// The audio layer with SDL's dummy and disk drivers: version rule, loading as a stream of
// any format or a module, what is heard, and the error codes behind the messages.
#include "platform/audio.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Each test runs on SDL's dummy driver in a new folder made by mkdtemp. gtest runs TearDown even
// after a failed assertion, so the audio layer is freed and the folder removed either way.
struct DummyAudio : ::testing::Test {
    std::string dir;
    void SetUp() override {
        // This is set before any audioInit, because SDL chooses its driver when audio is
        // initialised.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        char pattern[] = "/tmp/signalred-audio-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        audioFree();
        // The path is quoted for the shell; mkdtemp only replaces the X's, so the name holds no
        // quote.
        std::string command = "rm -rf '" + dir + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }
};

// The version pairs must agree in both major and minor: a change of minor (6 against 8) or of
// major (2 against 3) refuses.
TEST(AudioVersion, MajorAndMinorMustMatch) {
    EXPECT_TRUE(audioVersionCompatible(2, 6, 2, 6));
    EXPECT_FALSE(audioVersionCompatible(2, 6, 2, 8));
    EXPECT_FALSE(audioVersionCompatible(2, 6, 3, 6));
    EXPECT_TRUE(audioVersionOk());
}

TEST_F(DummyAudio, PlaysAnMp3AsAStream) {
    std::string file = dir + "/tone.mp3";
    // ffmpeg must be on the PATH: the tone is one second of sine, in stereo at 44100 Hz, written
    // as MP3 because of the file's extension.
    std::string command = "ffmpeg -nostdin -loglevel error -f lavfi -i sine=duration=1 -ac 2 "
                          "-ar 44100 '" +
                          file + "'";
    ASSERT_EQ(system(command.c_str()), 0);
    ASSERT_TRUE(audioInit(44100));
    // A handle of 0 means failure throughout this layer.
    AudioHandle stream = audioStreamCreateFile(file.c_str());
    ASSERT_NE(stream, 0u);
    EXPECT_TRUE(audioStart());
    EXPECT_TRUE(audioPlay(stream));
    audioSetVolume(99);
    // Starting, playing and setting the volume leave no error behind.
    EXPECT_EQ(audioErrorCode(), int(audioOk));
}

TEST_F(DummyAudio, MissingAndForeignFilesGiveTheirCodes) {
    ASSERT_TRUE(audioInit(44100));
    std::string missing = dir + "/missing.mp3";
    EXPECT_EQ(audioStreamCreateFile(missing.c_str()), 0u);
    EXPECT_EQ(audioMusicLoad(missing.c_str()), 0u);
    // Both loaders refuse a missing file; the code checked is the one left by the last call.
    EXPECT_EQ(audioErrorCode(), int(audioErrorFileOpen));

    std::string foreign = dir + "/foreign.mp3";
    FILE* f = fopen(foreign.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("this is not music at all, just a line of text\n", f);
    fclose(f);
    EXPECT_EQ(audioStreamCreateFile(foreign.c_str()), 0u);
    EXPECT_EQ(audioMusicLoad(foreign.c_str()), 0u);
    // Text in a file with an MP3 name is recognised as no format, and this is reported as
    // audioErrorFormat rather than as an open failure.
    EXPECT_EQ(audioErrorCode(), int(audioErrorFormat));
}

// A directory, a FIFO and a symlink to a device are refused as audioErrorNotFile rather than
// opened. A symlink to itself cannot be resolved at all, so it reports audioErrorFileOpen instead.
TEST_F(DummyAudio, NamesThatAreNoRegularFileAreNeverOpened) {
    ASSERT_TRUE(audioInit(44100));
    std::string command = "cd '" + dir +
                          "' && mkdir folder.mp3 && mkfifo fifo.mp3 && "
                          "ln -s /dev/zero zero.mp3 && ln -s loop.mp3 loop.mp3";
    ASSERT_EQ(system(command.c_str()), 0);
    struct Case {
        const char* name;
        int code;
    } cases[] = {{"folder.mp3", audioErrorNotFile},
                 {"fifo.mp3", audioErrorNotFile},
                 {"zero.mp3", audioErrorNotFile},
                 {"loop.mp3", audioErrorFileOpen}};
    for (const Case& c : cases) {
        std::string path = dir + "/" + c.name;
        EXPECT_EQ(audioStreamCreateFile(path.c_str()), 0u) << c.name;
        EXPECT_EQ(audioErrorCode(), c.code) << c.name;
        EXPECT_EQ(audioMusicLoad(path.c_str()), 0u) << c.name;
        EXPECT_EQ(audioErrorCode(), c.code) << c.name;
    }
}

TEST_F(DummyAudio, ALargeFileIsNoModuleAndIsNotReadWhole) {
    ASSERT_TRUE(audioInit(44100));
    std::string path = dir + "/large.mp3";
    // truncate makes a file of one gibibyte of zero bytes; both loaders refuse it as
    // audioErrorFormat.
    std::string command = "truncate -s 1G '" + path + "'";
    ASSERT_EQ(system(command.c_str()), 0);
    EXPECT_EQ(audioStreamCreateFile(path.c_str()), 0u);
    EXPECT_EQ(audioErrorCode(), int(audioErrorFormat));
    EXPECT_EQ(audioMusicLoad(path.c_str()), 0u);
    EXPECT_EQ(audioErrorCode(), int(audioErrorFormat));
}

// What SDL's disk driver recorded: the left channel of signed 16-bit stereo frames.
std::vector<int16_t> leftChannel(const std::string& path) {
    std::vector<int16_t> left;
    FILE* in = fopen(path.c_str(), "rb");
    if (!in) return left;
    int16_t frame[2];
    while (fread(frame, sizeof frame, 1, in) == 1)
        left.push_back(frame[0]);
    fclose(in);
    return left;
}

// Any stream format the mixer knows by its content plays as itself under the MP3 name:
// the recorded sound is the 440 Hz tone at its level, not a decoder's misreading.
TEST_F(DummyAudio, StreamsOfEveryFormatPlayUnderTheMp3Name) {
    for (const char* format : {"mp3", "wav", "ogg", "flac"}) {
        SCOPED_TRACE(format);
        std::string file = dir + "/" + format + "/tembrix2.mp3";
        std::string command = "mkdir '" + dir + "/" + format +
                              "' && ffmpeg -nostdin -loglevel error -f lavfi -i "
                              "sine=frequency=440:duration=2 -ac 2 -ar 44100 -f " +
                              format + " '" + file + "'";
        ASSERT_EQ(system(command.c_str()), 0);
        std::string recording = dir + "/" + format + "/sound.raw";
        // The disk driver writes the mixed output to SDL_DISKAUDIOFILE. Both variables are set
        // before audioInit so that this run records.
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", recording.c_str(), 1);
        ASSERT_TRUE(audioInit(44100));
        AudioHandle stream = audioStreamCreateFile(file.c_str());
        ASSERT_NE(stream, 0u);
        EXPECT_TRUE(audioStart());
        EXPECT_TRUE(audioPlay(stream));
        // 0.7 s of playing is at most about 30870 frames at 44100 Hz, and the check below asks for
        // more than 20000.
        usleep(700000);
        // Freed before reading, so the driver has stopped writing the recording.
        audioFree();
        std::vector<int16_t> left = leftChannel(recording);
        ASSERT_GT(left.size(), 20000u);
        // Zero crossings over the sounding part, and its loudness: ffmpeg's sine comes out
        // of the mixer at an RMS of about 2050 (MP3 a little less, its start ramps up).
        size_t first = 0;
        // Skips the silence at the start, so that the rate and the loudness are measured over
        // sound only.
        while (first < left.size() && left[first] == 0)
            first++;
        int crossings = 0;
        double sum = 0;
        size_t last = first;
        for (size_t i = first + 1; i < left.size(); i++) {
            sum += double(left[i]) * left[i];
            if ((left[i] < 0) != (left[i - 1] < 0)) {
                crossings++;
                last = i;
            }
        }
        // Asks for at least 0.1 s, 4410 frames, between the first sound and the last crossing.
        ASSERT_GT(last, first + 4410);
        // A sine crosses zero twice a cycle, so crossings - 1 gaps span (crossings - 1) / 2
        // cycles; 617 crossings over 0.7 s give 308 / 0.7 = 440 Hz.
        double hz = (crossings - 1) / 2.0 / (double(last - first) / 44100);
        // RMS is taken from the first sound to the end of the recording, including any silence
        // after the tone.
        double rms = std::sqrt(sum / double(left.size() - first));
        EXPECT_NEAR(hz, 440, 5);
        EXPECT_GT(rms, 1500);
        EXPECT_LT(rms, 2500);
    }
    // Puts back the dummy driver for the tests that follow; TearDown does not reset it.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

// An unknown driver fails initialisation with audioErrorDriver, and after that a loader reports
// audioErrorNotInit rather than any file error.
TEST_F(DummyAudio, NoDriverFailsInitialisation) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_FALSE(audioInit(44100));
    EXPECT_EQ(audioErrorCode(), int(audioErrorDriver));
    EXPECT_EQ(audioStreamCreateFile("anything.mp3"), 0u);
    EXPECT_EQ(audioErrorCode(), int(audioErrorNotInit));
}

} // namespace
