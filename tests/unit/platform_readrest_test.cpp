// SPDX-License-Identifier: MIT
// Reading a stream to its end: from where it stands, across block boundaries, from a FIFO
// whose writer pauses, and a read error reported with what came before it.
#include "platform/readrest.h"

#include "tests/support/process.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::string patternOf(size_t size) {
    std::string text(size, '\0');
    unsigned seed = 5;
    for (char& c : text) {
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 24);
    }
    return text;
}

void writeWhole(const std::string& path, const std::string& text) {
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(fwrite(text.data(), 1, text.size(), file), text.size());
    ASSERT_EQ(fclose(file), 0);
}

// Whatever the caller holds already stays in front; the rest of the file from its
// position is appended, into either container.
TEST(ReadRest, AppendsFromThePositionToTheEnd) {
    const std::string dir = makeTempDir();
    const struct {
        size_t size, position;
    } cases[] = {{0, 0}, {1, 0}, {65536, 0}, {65537, 1}, {200000, 70000}, {4096, 4096}};
    for (const auto& c : cases) {
        const std::string path = dir + "/file";
        const std::string whole = patternOf(c.size);
        writeWhole(path, whole);
        FILE* file = fopen(path.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(fseek(file, long(c.position), SEEK_SET), 0);
        std::string text = "kept";
        EXPECT_TRUE(readRest(file, &text)) << c.size;
        EXPECT_EQ(text, "kept" + whole.substr(c.position)) << c.size << " from " << c.position;
        rewind(file);
        std::vector<unsigned char> bytes = {7};
        EXPECT_TRUE(readRest(file, &bytes)) << c.size;
        ASSERT_EQ(bytes.size(), 1 + c.size);
        EXPECT_EQ(bytes[0], 7);
        EXPECT_TRUE(std::string(bytes.begin() + 1, bytes.end()) == whole) << c.size;
        fclose(file);
        remove(path.c_str());
    }
    rmdir(dir.c_str());
}

// A FIFO gives its bytes as the writer sends them; the read ends when the writer closes,
// not at the first pause.
TEST(ReadRest, WaitsForAFifosWriterToClose) {
    const std::string dir = makeTempDir();
    const std::string path = dir + "/fifo";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    const std::string whole = patternOf(150000);
    std::thread writer([&] {
        FILE* out = fopen(path.c_str(), "wb");
        if (!out) return;
        for (size_t at = 0; at < whole.size(); at += 50000) {
            fwrite(whole.data() + at, 1, std::min<size_t>(50000, whole.size() - at), out);
            fflush(out);
            usleep(50000);
        }
        fclose(out);
    });
    FILE* in = fopen(path.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    std::string text;
    EXPECT_TRUE(readRest(in, &text));
    fclose(in);
    writer.join();
    EXPECT_EQ(text.size(), whole.size());
    EXPECT_TRUE(text == whole);
    remove(path.c_str());
    rmdir(dir.c_str());
}

// A directory opens as a stream on Linux but cannot be read: the error is told.
TEST(ReadRest, ReportsAReadError) {
    const std::string dir = makeTempDir();
    FILE* file = fopen(dir.c_str(), "r");
    if (!file) GTEST_SKIP() << "this C library does not open a directory as a stream";
    std::string text = "kept";
    std::vector<unsigned char> bytes;
    EXPECT_FALSE(readRest(file, &text));
    EXPECT_EQ(text, "kept");
    clearerr(file);
    EXPECT_FALSE(readRest(file, &bytes));
    EXPECT_TRUE(bytes.empty());
    fclose(file);
    rmdir(dir.c_str());
}

} // namespace
