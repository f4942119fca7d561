// SPDX-License-Identifier: MIT
// The measuring script over the real program, shortened by starting each run near the
// end: four runs, one table with every size, the floor and the target's verdict, judged
// by its numbers.
#include "core/script.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The table's columns, in order: the window, then full screen at three sizes.
const char* const columns[] = {"640x480 window", "1024x768", "1920x1080", "3840x2160"};
const int columnCount = 4;

// One cell of the table: mean frames a second and the worst frame in ms; absent ("-").
struct Cell {
    bool present = false;
    double fps = 0, worstMs = 0;
};

// The rows of the table that follows "fps per stretch": label, then a cell per column
// ("mean / worst" or "-"), each 22 characters wide after a 22-character label.
std::map<std::string, std::vector<Cell>> tableOf(const std::string& output,
                                                 std::vector<std::string>* order) {
    std::map<std::string, std::vector<Cell>> rows;
    size_t at = output.find("fps per stretch");
    if (at == std::string::npos) return rows;
    std::istringstream text(output.substr(at));
    std::string line;
    std::getline(text, line); // the title
    std::getline(text, line); // the column heads
    while (std::getline(text, line) && !line.empty()) {
        if (line.size() < 22 + 22 * columnCount) break;
        std::string label = line.substr(0, 22);
        label.erase(label.find_last_not_of(' ') + 1);
        std::vector<Cell> cells;
        for (int c = 0; c < columnCount; c++) {
            Cell cell;
            cell.present =
                sscanf(line.c_str() + 22 + 22 * c, " %lf / %lf", &cell.fps, &cell.worstMs) == 2;
            cells.push_back(cell);
        }
        rows[label] = cells;
        order->push_back(label);
    }
    return rows;
}

TEST(MeasureDesktop, PrintsTheRatesOfEverySizeSideBySide) {
    const int from = 33;
    // The parts of the script the runs go through, as the program labels them.
    std::vector<std::string> parts;
    for (int i = 0; i < scriptPartCount; i++) {
        ScriptPart part = scriptPart(i);
        if (part.end <= from) continue;
        char label[64];
        snprintf(label, sizeof label, "%g-%g %s", double(part.start), double(part.end), part.name);
        parts.push_back(label);
    }
    for (const char* options : {"", "--native"}) {
        SCOPED_TRACE(std::string("options: ") + options);
        std::string output;
        int status = runCommand(SIGNALRED_SOURCE_DIR "/scripts/measure-desktop --from " +
                                    std::to_string(from) + " --program " +
                                    std::string(SIGNALRED_PROGRAM) + " " + options + " 2>&1",
                                "", &output);
        ASSERT_EQ(status, 0) << output;
        std::vector<std::string> order;
        auto rows = tableOf(output, &order);
        // A row for each part the runs went through, in the script's order, then the whole
        // show and the floor.
        std::vector<std::string> expected = parts;
        expected.push_back("whole show");
        expected.push_back("floor (scale, swap)");
        ASSERT_EQ(order, expected) << output;
        // Every run measured every stretch: frames went by (a rate above 0), and the worst
        // frame took at least as long as the mean one.
        for (const std::string& label : expected) {
            for (int c = 0; c < columnCount; c++) {
                const Cell& cell = rows[label][c];
                if (label == "floor (scale, swap)" && c == 0) {
                    // The window draws directly: nothing is scaled, there is no floor.
                    EXPECT_FALSE(cell.present) << output;
                    continue;
                }
                ASSERT_TRUE(cell.present) << label << ", " << columns[c] << "\n" << output;
                EXPECT_GT(cell.fps, 0) << label << ", " << columns[c];
                // The worst frame is printed in whole milliseconds.
                EXPECT_GE(cell.worstMs, 1000 / cell.fps - 0.5) << label << ", " << columns[c];
            }
        }
        // Full screen: the floor (scaling and swapping alone) is faster than the show,
        // whose frames draw the scenes as well, where nothing else took the processors
        // while the one was measured and not the other; each size's verdict follows its
        // numbers.
        const double slowdown = machineSlowdown();
        for (int c = 1; c < columnCount; c++) {
            const double show = rows["whole show"][c].fps;
            const double floor = rows["floor (scale, swap)"][c].fps;
            if (slowdown < 1.5)
                EXPECT_GT(floor, show) << columns[c] << "\n" << output;
            else
                printf("[ busy     ] %.1f times slower than idle: the floor of %s not compared\n",
                       slowdown, columns[c]);
            double spent = 0, allowed = 0;
            char verdict[8] = "";
            size_t at = output.find("\n" + std::string(columns[c]) + " ");
            ASSERT_NE(at, std::string::npos) << columns[c] << " has no verdict\n" << output;
            ASSERT_EQ(sscanf(output.c_str() + at + 1 + strlen(columns[c]),
                             " %lf ms a frame, allowed %lf ms: %7s", &spent, &allowed, verdict),
                      3)
                << output;
            EXPECT_NEAR(spent, 1000 / show, 1000 / show * 0.01 + 0.01) << columns[c];
            EXPECT_EQ(std::string(verdict), spent <= allowed ? "met" : "NOT") << columns[c];
        }
    }
}

TEST(MeasureDesktop, RefusesAStartPastTheShow) {
    std::string output;
    EXPECT_EQ(
        runCommand(SIGNALRED_SOURCE_DIR "/scripts/measure-desktop --from 34 2>&1", "", &output), 2);
    EXPECT_NE(output.find("--from takes a whole number below 34"), std::string::npos) << output;
}

} // namespace
